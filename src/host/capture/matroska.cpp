#include "host/capture/matroska.h"

#include <string>

#include "pc/clock.h"

namespace host {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An element's id, as its bytes are written (the id's length is in its first byte).
void put_id(Bytes& out, std::uint32_t id) {
  int shift = id > 0xFFFFFF ? 24 : id > 0xFFFF ? 16 : id > 0xFF ? 8 : 0;
  for (; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(id >> shift));
}

// A size in eight bytes (0x01 and seven bytes), which holds any size a frame can have.
void put_size(Bytes& out, std::uint64_t size) {
  out.push_back(0x01);
  for (int shift = 48; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(size >> shift));
}

void put_element(Bytes& out, std::uint32_t id, const Bytes& body) {
  put_id(out, id);
  put_size(out, body.size());
  out.insert(out.end(), body.begin(), body.end());
}

void put_uint(Bytes& out, std::uint32_t id, std::uint64_t value) {
  Bytes body;
  for (int shift = 56; shift >= 0; shift -= 8)
    if (!body.empty() || (value >> shift) != 0 || shift == 0) body.push_back(static_cast<std::uint8_t>(value >> shift));
  put_element(out, id, body);
}

void put_string(Bytes& out, std::uint32_t id, const std::string& value) {
  put_element(out, id, Bytes(value.begin(), value.end()));
}

constexpr std::uint32_t kEbml = 0x1A45DFA3, kEbmlVersion = 0x4286, kEbmlReadVersion = 0x42F7,
                        kEbmlMaxIdLength = 0x42F2, kEbmlMaxSizeLength = 0x42F3, kDocType = 0x4282,
                        kDocTypeVersion = 0x4287, kDocTypeReadVersion = 0x4285;
constexpr std::uint32_t kSegment = 0x18538067, kInfo = 0x1549A966, kTimestampScale = 0x2AD7B1,
                        kTracks = 0x1654AE6B, kTrackEntry = 0xAE, kTrackNumber = 0xD7, kTrackUid = 0x73C5,
                        kTrackType = 0x83, kFlagLacing = 0x9C, kDefaultDuration = 0x23E383, kCodecId = 0x86, kVideo = 0xE0,
                        kPixelWidth = 0xB0, kPixelHeight = 0xBA, kColourSpace = 0x2EB524;
constexpr std::uint32_t kCluster = 0x1F43B675, kTimestamp = 0xE7, kSimpleBlock = 0xA3;

static_assert(kFrameSecondsNum * 1'000'000'000u * pc::vga_timing::frame_den ==
                  kFrameSecondsDen * pc::vga_timing::frame_num,
              "the frame period is the machine's");
// A displayed frame, in nanoseconds.
constexpr std::uint64_t kFrameNanos = (kFrameSecondsNum * 1'000'000'000u + kFrameSecondsDen / 2) / kFrameSecondsDen;

}  // namespace

std::vector<std::uint8_t> matroska_video_header(ImageSize size) {
  Bytes ebml;
  put_uint(ebml, kEbmlVersion, 1);
  put_uint(ebml, kEbmlReadVersion, 1);
  put_uint(ebml, kEbmlMaxIdLength, 4);
  put_uint(ebml, kEbmlMaxSizeLength, 8);
  put_string(ebml, kDocType, "matroska");
  put_uint(ebml, kDocTypeVersion, 4);
  put_uint(ebml, kDocTypeReadVersion, 2);
  Bytes info;
  put_uint(info, kTimestampScale, 1000);  // nanoseconds a tick
  Bytes video;
  put_uint(video, kPixelWidth, static_cast<std::uint64_t>(size.width));
  put_uint(video, kPixelHeight, static_cast<std::uint64_t>(size.height));
  put_string(video, kColourSpace, "I420");
  Bytes track;
  put_uint(track, kTrackNumber, 1);
  put_uint(track, kTrackUid, 1);
  put_uint(track, kTrackType, 1);  // video
  put_uint(track, kFlagLacing, 0);
  // A frame lasts until the next one's time; the last one, as long as the display shows a frame.
  put_uint(track, kDefaultDuration, kFrameNanos);
  put_string(track, kCodecId, "V_UNCOMPRESSED");
  put_element(track, kVideo, video);
  Bytes tracks;
  put_element(tracks, kTrackEntry, track);

  Bytes out;
  put_element(out, kEbml, ebml);
  put_id(out, kSegment);
  out.insert(out.end(), {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});  // size unknown
  put_element(out, kInfo, info);
  put_element(out, kTracks, tracks);
  return out;
}

std::vector<std::uint8_t> matroska_frame_header(std::uint64_t time_us, std::size_t bytes) {
  Bytes timestamp;
  put_uint(timestamp, kTimestamp, time_us);
  // The block: track 1, at the cluster's time (a relative time of 0), a key frame; then the frame's bytes.
  const Bytes block_head = {0x81, 0x00, 0x00, 0x80};
  Bytes out;
  put_id(out, kCluster);
  put_size(out, timestamp.size() + 1 + 8 + block_head.size() + bytes);  // the block's id is one byte
  out.insert(out.end(), timestamp.begin(), timestamp.end());
  put_id(out, kSimpleBlock);
  put_size(out, block_head.size() + bytes);
  out.insert(out.end(), block_head.begin(), block_head.end());
  return out;
}

}  // namespace host
