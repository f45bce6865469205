// Test support: cabinets made with gcab and signed with osslsigncode, under
// a test certificate authority made at run time (OpenSSL), so the publisher
// check and the unpacking meet real cabinets and signatures. Tests only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace update_testing {

inline constexpr char kTestPublisher[] = "Vaultiq Test Publisher";

// The authority and the signers it issued (PEM files in a private folder of
// the test process, made at first use).
struct TestSigners {
  std::string authority;        // the CA certificate
  std::string other_authority;  // a CA that issued nothing here
  std::string folder;
};
const TestSigners& Signers();

enum class Signer {
  kPublisher,   // kTestPublisher, code signing
  kExpired,     // kTestPublisher, expired a year ago
  kOtherName,   // "Someone Else", code signing
  kServerOnly,  // kTestPublisher, but only for TLS servers
  kSelfSigned,  // kTestPublisher, not issued by the authority
};

struct CabMember {
  std::string name;  // as stored: '/' or '\' between folders
  std::string content;
};

// A cabinet of the members, made with gcab (compressed). Empty on failure.
std::string MakeCabinet(const std::string& path, const std::vector<CabMember>& members);
// Signs `input` into `output` with osslsigncode; `digest` is "sha256" or
// "sha1". False when the tool fails.
bool SignCabinet(const std::string& input, const std::string& output, Signer signer,
                 const std::string& digest = "sha256");
// A detached CMS signature (DER) of `input` into `output`, made with
// openssl cms; `digest` as above. False when the tool fails.
bool SignDetached(const std::string& input, const std::string& output, Signer signer,
                  const std::string& digest = "sha256");
// A signed cabinet of the members in one step; empty on failure.
std::string MakeSignedCabinet(const std::string& folder, const std::string& name, const std::vector<CabMember>& members,
                              Signer signer = Signer::kPublisher);

// Replaces the stored name `from` by `to` (same length) in the cabinet's
// file entries; false when it is not there once.
bool PatchCabinetName(const std::string& path, const std::string& from, const std::string& to);
// Sets the attribute bits of the member stored as `name`.
bool SetCabinetAttributes(const std::string& path, const std::string& name, uint16_t attributes);
// Sets the MS-DOS date and time of the member stored as `name`.
bool SetCabinetTime(const std::string& path, const std::string& name, uint16_t dos_date, uint16_t dos_time);
// Flips one byte at `offset` from the end of the file.
bool FlipByteFromEnd(const std::string& path, size_t offset);

bool WriteFileText(const std::string& path, const std::string& text);
// Runs a program (searched in PATH) in `folder` (empty: here) with its
// output discarded; true when it exits with 0.
bool RunQuietly(const std::string& folder, const std::vector<std::string>& arguments);

}  // namespace update_testing
