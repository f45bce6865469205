// Reading NTFS data off the device: run lists streamed into a sink (holes as
// zeros, compressed units decompressed), single MFT records located through
// the MFT's runs, and the unnamed data of a record (resident, non-resident,
// or in the records its attribute list names). Reads never leave the volume.
// Stateless; safe on any thread as long as each thread uses its own
// descriptor (all reads are positioned).
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <vector>

#include "engine/core/copy.h"
#include "engine/core/records.h"
#include "engine/kr_api.h"
#include "engine/ntfs/ntfs_geometry.h"

namespace kr {
class tagNtfsFileInfoEx;
}

namespace kr::ntfs {

// Where and how to read: one descriptor and the volume's geometry.
struct volume_io {
  int fd = 0;
  uint64_t start = 0;  // byte offset of the volume on the device
  ntfs_geometry geometry;
  controllerimpl* controller = nullptr;
};

// How an attribute's data is stored.
struct stream_form {
  uint16_t flags = 0;            // attribute flags: compressed, encrypted, sparse
  uint8_t compression_unit = 0;  // log2 of clusters per unit
};

// Streams the first `length` bytes described by `runs`: sparse runs deliver
// zeros, compressed data is decompressed. Never reads past a run's end or
// outside the volume; runs that cover less than `length` deliver less.
// Encrypted data delivers nothing (EACCES in error_slot). Returns the bytes
// delivered.
uint64_t stream_runs(const volume_io& io, const std::vector<run>& runs, uint64_t length, stream_form form,
                     data_sink sink, void* context, int* error_slot, uint32_t buffer_clusters = 32);

// Reads MFT record `record` (record_size bytes, which may span several runs
// of the MFT) into `out`; its device offset goes to offset_out. Not repaired.
bool read_mft_record(const volume_io& io, const std::vector<run>& mft_runs, uint64_t record, std::vector<uint8_t>* out,
                     uint64_t* offset_out, int* error_slot);

// Device offset of a cluster, or false when it lies outside the volume.
bool cluster_position(const volume_io& io, uint64_t cluster, uint64_t* offset);

// The unnamed data of one repaired record: a resident value goes to the sink
// whole; a non-resident one is streamed (limit bytes when not 0, else its
// size). When the record has an attribute list and `data_records` is given,
// the records the list names for $DATA are stored there. Returns the bytes
// delivered (0 when the record holds no unnamed data).
uint64_t stream_record_data(const volume_io& io, std::span<const uint8_t> record, uint32_t intact, uint64_t limit,
                            data_sink sink, void* context, int* error_slot, std::vector<uint64_t>* data_records);

// stream_record_data on MFT record `record`, following its attribute list
// into the records that hold the data. `visited` bounds the recursion. With
// `version` (a journal item) the record must still hold it
// (ntfs_file_data.h).
uint64_t read_record_data(const volume_io& io, const std::vector<run>& mft_runs, uint64_t record, uint64_t limit,
                          data_sink sink, void* context, int* error_slot, std::set<uint64_t>* visited,
                          const tagNtfsFileInfoEx* version = nullptr);

}  // namespace kr::ntfs
