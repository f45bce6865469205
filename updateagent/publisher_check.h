// The publisher check of downloaded cabinets: a cabinet is accepted only when
// it carries a valid signature of one of the maker's publishers.
//
// The check, with OpenSSL: the PKCS #7 signature from the cabinet's reserve
// area must be signed data over an indirect-data content that names a
// cabinet and carries a SHA-256, SHA-384 or SHA-512 digest; that digest must
// equal the one recomputed over the cabinet (cab_signature.h); the
// signature must verify; the signer's certificate must chain to one of the
// trusted authorities (a PEM file) and allow code signing when it limits its
// uses. An expired certificate is accepted (packages outlive their
// certificates); revocation is not checked. Finally the signer's display
// name (its common name, else organisational unit, else organisation, else
// e-mail address; at most 510 characters) must equal a publisher of the list
// ignoring ASCII case alone (IsListedPublisher).
//
// A pure function of the file and the arguments; any thread; nothing throws
// and nothing is logged here (the caller logs the failure).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PublisherPolicy {
  std::vector<std::u16string> publishers;
  std::string authorities_file;  // PEM
};

bool CheckPublisherSignature(const std::u16string& path, const PublisherPolicy& policy);

// The same with the reason for a refusal (for tests and diagnosis).
bool CheckPublisherSignature(const std::u16string& path, const PublisherPolicy& policy, std::string* reason);

// The same check for a file of any kind (an executable package) with a
// detached signature (DER): a PKCS #7 / CMS signed data without content,
// of one signer, with a SHA-256, SHA-384 or SHA-512 digest over the file's
// bytes, whose signer passes as above.
bool CheckDetachedPublisherSignature(const std::u16string& path, const std::vector<uint8_t>& signature,
                                     const PublisherPolicy& policy, std::string* reason = nullptr);

// The signer's name as its certificate states it is one of `publishers`:
// equal but for ASCII case. Unicode case folding would let a certificate
// for a look-alike name pass (a long s, U+017F, for an s; the Kelvin sign
// for a K).
bool IsListedPublisher(std::u16string_view name, const std::vector<std::u16string>& publishers);

// The policy of the current user's settings (update_service_settings.h).
PublisherPolicy CurrentPublisherPolicy();
