// Where the data of an item that the journal rebuilt lies, when its versions
// carry no runs: in the FILE record its index entry named. By now that record
// may belong to another file, so it is used only while it still describes the
// item (record_holds_version): otherwise the item is listed without data and
// its recovery fails, instead of writing the other file's bytes.
//
// The quick scan reads the record through the MFT, the deep scan from where
// it found it. Every function here runs on the caller's thread with the
// caller's descriptor.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/ntfs/ntfs_records.h"
#include "engine/ntfs/ntfs_stream.h"

namespace kr::ntfs {

class ntfs_file_data {
 public:
  virtual ~ntfs_file_data() = default;
  // The runs and size of the unnamed $DATA of the record `version` names,
  // following its attribute list. *size comes in as the size to take when
  // the record's own is 0. False when the record cannot be read, holds no
  // data, or no longer describes the version.
  virtual bool record_data_runs(int fd, const tagNtfsFileInfoEx& version, std::vector<run>* runs, uint64_t* size,
                                controllerimpl* controller) = 0;
};

// Reads FILE record `record` (not repaired) and its device offset; the error
// number of a failed read goes to error_slot.
using record_source =
    std::function<bool(uint64_t record, std::vector<uint8_t>* out, uint64_t* offset_out, int* error_slot)>;

// Whether a repaired FILE record still describes a journal version: it is not
// in use, and one of its names (not a DOS name) is the version's, in the
// version's folder. A record that shows no name of its own answers by its
// sequence number, which NTFS moves on by one when it frees the record.
bool record_holds_version(std::span<const uint8_t> record, uint32_t intact, const tagNtfsBaseInfo& version,
                          const std::u16string& name);

// Whether a repaired record is a free extension record of `base`.
bool free_extension_of(std::span<const uint8_t> record, uint64_t base);

// The runs and size of a repaired record's unnamed $DATA from VCN 0 (a
// resident value gives its length and no runs); the records its attribute
// list names for $DATA go to data_records. False when it holds none.
bool data_runs_of_record(const volume_io& io, std::span<const uint8_t> record, uint32_t intact, std::vector<run>* runs,
                         uint64_t* size, std::vector<uint64_t>* data_records);

// data_runs_of_record on the record `version` names, when it still holds the
// version, else on the first free extension record of it that its list
// names and that holds data.
bool version_data_runs(const volume_io& io, const record_source& source, const tagNtfsFileInfoEx& version,
                       std::vector<run>* runs, uint64_t* size);

// Streams the unnamed data of record `record` (following its attribute
// list; `visited` bounds the walk). With `version`, the record must still
// hold that journal version and the listed ones must be free extension
// records of it. Returns the bytes delivered.
uint64_t read_record_data(const volume_io& io, const record_source& source, uint64_t record, uint64_t limit,
                          data_sink sink, void* context, int* error_slot, std::set<uint64_t>* visited,
                          const tagNtfsFileInfoEx* version = nullptr);

// The size of record `record`'s unnamed data (following its attribute
// list), as its record claims it; 0 when it holds none or cannot be read.
uint64_t record_data_size(const volume_io& io, const record_source& source, uint64_t record);

// Where resident unnamed data lies on the device: the value's offset and
// length, and the offset of the FILE record holding it with the record's
// update-sequence offset + 2 (0 when the record needed no repair), where a
// reader of the raw sectors finds the bytes that belong at the end of each
// 512-byte stride.
struct resident_place {
  uint64_t value_offset = 0;
  uint32_t length = 0;
  uint64_t record_offset = 0;
  int u = 0;
};

// The resident unnamed data of record `record`, or of a record its attribute
// list names; false when the data is not resident or not found. `version`
// as for read_record_data.
bool locate_resident_data(const volume_io& io, const record_source& source, uint64_t record,
                          const tagNtfsFileInfoEx* version, resident_place* out);

// Whether an item was rebuilt from the journal and has no runs: its data can
// only come from its record.
inline bool journal_item_without_runs(const tagNtfsFileInfoEx& item) { return item.from_journal && item.runs.empty(); }

// The item as a journal version whose record must still hold it, or null.
const tagNtfsFileInfoEx* journal_version(const tagFileInfo& item);

// The data of an NTFS item: its runs (sparse and compressed forms followed),
// or, without runs, the record that holds it. Returns the bytes delivered.
uint64_t stream_item_data(const volume_io& io, const record_source& source, const tagFileInfo& item, data_sink sink,
                          void* context, int* error_slot);

// Whether the item's clusters are its bytes: not for compressed or
// encrypted data, whose extents no reader could use.
bool has_usable_extents(const tagFileInfo& item);

// Appends the item's extents between the brackets of the JSON text: one
// object per run ("sparse" for holes, the last one cut to the size), or the
// place of resident data with its record's offset ("s") and
// update-sequence offset + 2 ("u") when the record needed repair.
void append_item_extents(const volume_io& io, const record_source& source, const tagFileInfo& item, std::string* out);

}  // namespace kr::ntfs
