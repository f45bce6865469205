// Appends one line of UTF-16 text to a log file, in place of open / seek to
// end / write / flush / close on the Windows side.
//
// The file is created with mode 0600 (never through a symbolic link) and
// starts with the byte-order mark FF FE. Each call opens the file, takes an
// exclusive flock, writes the mark when the file is empty, appends the line
// as UTF-16LE in a single write, syncs it to disk and closes the file, so
// lines from several threads and processes never interleave and every line
// is on disk when the call returns. A last line that a killed writer or a
// full disk cut short is closed off first (a torn character completed, a
// line end added), so the new line starts a line of its own. Anything of
// that name that is not a regular file (a FIFO, a folder) is refused at
// once, never waited on. Any thread may call it. Failures are
// reported by the result only; the caller decides whether to care.
#pragma once

#include <string>
#include <string_view>

namespace vq::platform {

[[nodiscard]] bool append_log_line(const std::string& path, std::u16string_view line);

// The bytes of a line as it stands in the file: UTF-16LE, no mark.
std::string utf16le_bytes(std::u16string_view text);

// The debugger output: the line as UTF-8 on stderr, in one write.
void write_debug_output(std::u16string_view line);

}  // namespace vq::platform
