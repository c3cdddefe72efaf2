/*
 * Turns a media address into RGBA frames and a ring of stereo sound, using three threads that
 * share one mutex and one condition variable. The demuxer opens the input, then fills one packet
 * queue per stream; each decoder empties its own queue and blocks when its output is full, which
 * in turn holds back the demuxer. Seek only bumps the serial and clears the outputs; the demuxer
 * then repositions the file and sends a Flush packet, from which the decoders take the new serial.
 * Front and PopFront hand the frames to the consumer.
 */
#include "video/detail/MediaDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>

namespace video::detail {

namespace {

std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, text, sizeof text);
  return text;
}

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", s);
  return text;
}

// Upper limit for both packet queues together, 32 MiB, checked before a packet is read, so the
// last one may overshoot it.
constexpr size_t kMaxPacketBytes = 32u << 20;
constexpr size_t kEnoughVideoPackets = 32;
constexpr size_t kEnoughAudioPackets = 64;

}  // namespace

// An entry of a packet queue. Data owns an AVPacket that whoever pops it must free. Flush and End
// carry none: Flush starts a serial at `seekFrame`, End tells the decoder to give out what it
// still holds.
struct MediaDecoder::Packet {
  enum class Kind { Data, Flush, End } kind = Kind::Data;
  AVPacket* packet = nullptr;
  int serial = 0;
  int64_t seekFrame = 0;
};

// Has no lock of its own: the threads touch it only while holding the decoder's `mutex_`. `bytes`
// must follow every change of `packets`, since the demuxer's limit relies on it.
struct MediaDecoder::PacketQueue {
  std::deque<Packet> packets;
  size_t bytes = 0;
  void Push(Packet p) {
    if (p.packet) bytes += static_cast<size_t>(p.packet->size);
    packets.push_back(p);
  }
  Packet Pop() {
    Packet p = packets.front();
    packets.pop_front();
    if (p.packet) bytes -= static_cast<size_t>(p.packet->size);
    return p;
  }
  void Clear() {
    for (Packet& p : packets) av_packet_free(&p.packet);
    packets.clear();
    bytes = 0;
  }
};

// The FFmpeg state. Open fills it on the demuxer thread before the decoders start; after that the
// demuxer works with `format`, the video thread with `video` and `sws`, the audio thread with
// `audio` and `swr`, and only the packet queues pass between them.
struct MediaDecoder::Ffmpeg {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  SwsContext* sws = nullptr;
  SwrContext* swr = nullptr;
  int videoIndex = -1, audioIndex = -1;
  double videoStart = 0.0;  // seconds; every time is counted from here
  double fps = 25.0;
  int64_t frameCount = 0;
  AVRational videoBase{1, 1}, audioBase{1, 1};
  PacketQueue videoPackets, audioPackets;
  bool atEnd = false;

  // Runs after the three threads were joined, so no lock is needed. The free calls accept null,
  // which covers an opening that failed halfway.
  ~Ffmpeg() {
    videoPackets.Clear();
    audioPackets.Clear();
    sws_freeContext(sws);
    swr_free(&swr);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_close_input(&format);
  }
};

MediaDecoder::MediaDecoder(std::string url, bool wantAudio, int decoderThreads)
    : url_(std::move(url)), wantAudio_(wantAudio), decoderThreads_(std::max(1, decoderThreads)), ff_(std::make_unique<Ffmpeg>()),
      ring_(std::make_shared<AudioRing>(static_cast<size_t>(audio::kSampleRate))) {
  // The library's own messages stay quiet: every failure reaches the player as one clear text.
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_FATAL);
    return true;
  }();
  (void)quiet;
  // The threads start last, when the members they use are all constructed. Both decoders wait at
  // once until Open has succeeded or failed.
  demuxer_ = std::thread([this] { DemuxLoop(); });
  videoThread_ = std::thread([this] { VideoLoop(); });
  audioThread_ = std::thread([this] { AudioLoop(); });
}

MediaDecoder::~MediaDecoder() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock although it is atomic: otherwise a thread that had just tested its wait
    // condition could go to sleep after the notification and never wake.
    stop_ = true;
    cv_.notify_all();
  }
  // The audio thread may be blocked in the ring's Push, which waits on the ring's own condition
  // variable; without this the join below would hang.
  ring_->Close();
  demuxer_.join();
  videoThread_.join();
  audioThread_.join();
}

std::optional<MediaInfo> MediaDecoder::info() const {
  std::lock_guard lock(mutex_);
  return info_;
}

std::string MediaDecoder::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

void MediaDecoder::WaitOpened(int timeoutMs) {
  std::unique_lock lock(mutex_);
  cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return info_.has_value() || !error_.empty(); });
}

void MediaDecoder::Fail(const std::string& text) {
  std::lock_guard lock(mutex_);
  // The first error is kept, as later ones tend to follow from it. Once stopping, failures are
  // ignored because interrupted reads report errors too.
  if (error_.empty() && !stop_) error_ = text;
  cv_.notify_all();
}

// Takes effect at once for the consumer, while the file is repositioned later by the demuxer. With
// 250 frames at 25 fps, a request for frame 300 becomes 249 and the sound clock starts at 9.96 s.
// With no known frame count the target is frame 0.
int MediaDecoder::Seek(int64_t frame) {
  std::lock_guard lock(mutex_);
  const int64_t last = info_ && info_->frameCount > 0 ? info_->frameCount - 1 : 0;
  seekFrame_ = std::clamp<int64_t>(frame, 0, last);
  ++serial_;
  frames_.clear();
  // Called with `mutex_` held, so the lock order is decoder first, then ring. The ring never calls
  // back into the decoder, which keeps this free of deadlock.
  ring_->Reset(serial_, static_cast<double>(seekFrame_) / ff_->fps);
  if (ff_->audioIndex < 0) ring_->SetEnded(serial_);
  // Wakes the demuxer to carry out the seek, and the video thread in case it waits for room with a
  // frame that is now stale.
  cv_.notify_all();
  return serial_;
}

int MediaDecoder::serial() const {
  std::lock_guard lock(mutex_);
  return serial_;
}

// The returned pointer lasts until the next PopFront or Seek, since both remove frames from the
// queue.
const DecodedFrame* MediaDecoder::Front() {
  std::lock_guard lock(mutex_);
  bool popped = false;
  while (!frames_.empty() && frames_.front().serial != serial_) {
    frames_.pop_front();
    popped = true;
  }
  if (popped) cv_.notify_all();
  // Deque references stay valid while only the main thread pops and the worker pushes at the back.
  return frames_.empty() ? nullptr : &frames_.front();
}

void MediaDecoder::PopFront() {
  std::lock_guard lock(mutex_);
  if (!frames_.empty()) frames_.pop_front();
  // The video thread may be waiting for this free place.
  cv_.notify_all();
}

size_t MediaDecoder::queued() const {
  std::lock_guard lock(mutex_);
  return frames_.size();
}

size_t MediaDecoder::queueHighWater() const {
  std::lock_guard lock(mutex_);
  return highWater_;
}

// The end mark is set while the last frames may still be queued, so both tests are needed: the
// result turns true only after the consumer has popped the final frame.
bool MediaDecoder::videoEnded() const {
  std::lock_guard lock(mutex_);
  return videoEndedSerial_ == serial_ && std::none_of(frames_.begin(), frames_.end(), [&](const DecodedFrame& f) { return f.serial == serial_; });
}

bool MediaDecoder::WaitForFrames(size_t after, int timeoutMs) {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    const auto n = static_cast<size_t>(std::count_if(frames_.begin(), frames_.end(), [&](const DecodedFrame& f) { return f.serial == serial_; }));
    // True does not promise a frame: the end of the video, an error or a stop also finish the
    // wait, so the caller has to look at Front afterwards.
    return n > after || videoEndedSerial_ == serial_ || !error_.empty() || stop_;
  });
}

// Runs on the demuxer thread and fills the FFmpeg state without the lock; setting `opened_` under
// the lock at the end is what lets the decoders use it. On failure, whatever was allocated stays
// in the state and is released with it.
bool MediaDecoder::Open() {
  Ffmpeg& f = *ff_;
  f.format = avformat_alloc_context();
  if (!f.format) {
    Fail("Cannot open " + url_ + ": out of memory");
    return false;
  }
  // Blocking reads give up when the player stops, and a server that goes silent fails after 10 s.
  f.format->interrupt_callback.callback = [](void* self) { return static_cast<MediaDecoder*>(self)->stopping() ? 1 : 0; };
  f.format->interrupt_callback.opaque = this;
  AVDictionary* options = nullptr;
  // The value is in microseconds. Entries that the input did not take remain in the dictionary, so
  // it is freed after opening either way.
  av_dict_set(&options, "rw_timeout", "10000000", 0);
  int r = avformat_open_input(&f.format, url_.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (r < 0) {
    Fail("Cannot open " + url_ + ": " + ErrorText(r));
    return false;
  }
  if ((r = avformat_find_stream_info(f.format, nullptr)) < 0) {
    Fail("Cannot read the streams of " + url_ + ": " + ErrorText(r));
    return false;
  }
  const AVCodec* videoCodec = nullptr;
  f.videoIndex = av_find_best_stream(f.format, AVMEDIA_TYPE_VIDEO, -1, -1, &videoCodec, 0);
  if (f.videoIndex == AVERROR_DECODER_NOT_FOUND) {
    // Name the codec of the first video stream there is.
    std::string name = "unknown";
    for (unsigned i = 0; i < f.format->nb_streams; ++i) {
      if (f.format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        const AVCodecID id = f.format->streams[i]->codecpar->codec_id;
        if (id != AV_CODEC_ID_NONE) name = avcodec_get_name(id);
        break;
      }
    }
    Fail("Unsupported video codec (" + name + ") in " + url_);
    return false;
  }
  if (f.videoIndex < 0) {
    Fail("No video stream in " + url_);
    return false;
  }
  AVStream* vs = f.format->streams[f.videoIndex];
  f.videoBase = vs->time_base;
  f.video = avcodec_alloc_context3(videoCodec);
  avcodec_parameters_to_context(f.video, vs->codecpar);
  f.video->pkt_timebase = vs->time_base;
  f.video->thread_count = decoderThreads_;
  if ((r = avcodec_open2(f.video, videoCodec, nullptr)) < 0) {
    Fail("Cannot decode the video of " + url_ + ": " + ErrorText(r));
    return false;
  }
  if (f.video->width <= 0 || f.video->height <= 0) {
    Fail("The video of " + url_ + " has no picture size");
    return false;
  }
  const AVRational rate = av_guess_frame_rate(f.format, vs, nullptr);
  // The rate maps times to frame indices everywhere below, so it must never be zero; 25 stands in
  // when the container gives none.
  f.fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
  // Streams need not begin at zero: a start of 9000 in a 1/90000 time base is 0.1 s, which is
  // subtracted from video and sound times alike so that they stay in step.
  f.videoStart = vs->start_time != AV_NOPTS_VALUE ? static_cast<double>(vs->start_time) * av_q2d(vs->time_base) : 0.0;
  double duration = 0.0;
  if (vs->duration != AV_NOPTS_VALUE && vs->duration > 0) {
    duration = static_cast<double>(vs->duration) * av_q2d(vs->time_base);
  } else if (f.format->duration != AV_NOPTS_VALUE && f.format->duration > 0) {
    duration = static_cast<double>(f.format->duration) / AV_TIME_BASE;
  }
  // Without a stored count it is estimated: 10 s at 25 fps gives 250. The estimate bounds Seek and
  // serves the check for a video that ends early.
  f.frameCount = vs->nb_frames > 0 ? vs->nb_frames : static_cast<int64_t>(std::llround(duration * f.fps));
  if (duration <= 0.0) duration = static_cast<double>(f.frameCount) / f.fps;

  if (wantAudio_) {
    const AVCodec* audioCodec = nullptr;
    // Passing the video stream makes FFmpeg prefer sound that belongs to the same program.
    const int ai = av_find_best_stream(f.format, AVMEDIA_TYPE_AUDIO, -1, f.videoIndex, &audioCodec, 0);
    if (ai >= 0) {
      AVStream* as = f.format->streams[ai];
      f.audio = avcodec_alloc_context3(audioCodec);
      avcodec_parameters_to_context(f.audio, as->codecpar);
      f.audio->pkt_timebase = as->time_base;
      if (avcodec_open2(f.audio, audioCodec, nullptr) >= 0) {
        // Set only once the codec is open, because an index of 0 or more is what the other methods
        // take as proof that there is sound.
        f.audioIndex = ai;
        f.audioBase = as->time_base;
      } else {
        avcodec_free_context(&f.audio);  // the picture plays without sound
      }
    }
  }
  for (unsigned i = 0; i < f.format->nb_streams; ++i) {
    // Unused streams are discarded inside the demuxer, so their packets do not fill the queues.
    if (static_cast<int>(i) != f.videoIndex && static_cast<int>(i) != f.audioIndex) f.format->streams[i]->discard = AVDISCARD_ALL;
  }

  MediaInfo info;
  info.width = f.video->width;
  info.height = f.video->height;
  info.frameRate = f.fps;
  info.frameCount = f.frameCount;
  info.duration = duration;
  info.hasAudio = f.audioIndex >= 0;
  info.videoCodec = videoCodec->name;
  std::lock_guard lock(mutex_);
  info_ = info;
  opened_ = true;
  // Without sound no audio thread will mark the end. If a seek has already raised the serial, this
  // call has no effect and Seek has set the mark itself.
  if (f.audioIndex < 0) ring_->SetEnded(0);
  cv_.notify_all();
  return true;
}

// Reads packets until stopped or failed. Reaching the end of the file does not finish the thread:
// it sleeps until a seek, such as one back to frame 0, sets it reading again.
void MediaDecoder::DemuxLoop() {
  if (!Open()) return;
  Ffmpeg& f = *ff_;
  AVPacket* packet = av_packet_alloc();
  // Reading pauses only when each stream in use has enough, or at the byte limit. With 40 video
  // but 10 audio packets it goes on, since stopping there could starve the sound.
  auto full = [&] {
    if (f.videoPackets.bytes + f.audioPackets.bytes > kMaxPacketBytes) return true;
    return f.videoPackets.packets.size() >= kEnoughVideoPackets &&
           (f.audioIndex < 0 || f.audioPackets.packets.size() >= kEnoughAudioPackets);
  };
  int serial = 0;
  while (true) {
    bool seek = false;
    int64_t target = 0;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [&] { return stop_ || serial_ != handledSerial_ || (!f.atEnd && !full()); });
      if (stop_) break;
      if (serial_ != handledSerial_) {
        seek = true;
        // Several seeks made in quick succession collapse into the latest one here.
        handledSerial_ = serial = serial_;
        target = seekFrame_;
      }
    }
    if (seek) {
      // To the key frame at or before the sought frame; the decoders drop what lies before it.
      const double seconds = static_cast<double>(target) / f.fps + f.videoStart;
      // Frame 50 at 25 fps with a start of 0 and a time base of 1/16384 gives 2 s, hence 32768.
      // Rounding down avoids aiming past the sought frame, whose key frame could then be missed.
      const auto ts = static_cast<int64_t>(std::floor(seconds / av_q2d(f.videoBase)));
      int r = av_seek_frame(f.format, f.videoIndex, ts, AVSEEK_FLAG_BACKWARD);
      // Second attempt for files where no key frame can be found: it may land on a frame that is
      // not one.
      if (r < 0) r = av_seek_frame(f.format, f.videoIndex, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
      if (r < 0 && !stopping()) {
        Fail("Cannot seek in " + url_ + " to frame " + std::to_string(target) + ": " + ErrorText(r));
        break;
      }
      std::lock_guard lock(mutex_);
      // Clearing and pushing Flush happen under one lock, so a decoder can find no old packet
      // behind the Flush. This also removes a packet that was read while the seek came in.
      f.videoPackets.Clear();
      f.audioPackets.Clear();
      f.videoPackets.Push({Packet::Kind::Flush, nullptr, serial, target});
      if (f.audioIndex >= 0) f.audioPackets.Push({Packet::Kind::Flush, nullptr, serial, target});
      f.atEnd = false;
      cv_.notify_all();
      continue;
    }
    const int r = av_read_frame(f.format, packet);
    if (r == AVERROR_EOF) {
      std::lock_guard lock(mutex_);
      f.videoPackets.Push({Packet::Kind::End, nullptr, serial, 0});
      if (f.audioIndex >= 0) f.audioPackets.Push({Packet::Kind::End, nullptr, serial, 0});
      // Stops further reads, which would only report the end again and queue more End packets.
      f.atEnd = true;
      cv_.notify_all();
      continue;
    }
    if (r < 0) {
      if (!stopping()) Fail("Reading " + url_ + " failed: " + ErrorText(r));
      break;
    }
    if (packet->stream_index != f.videoIndex && packet->stream_index != f.audioIndex) {
      av_packet_unref(packet);
      continue;
    }
    AVPacket* copy = av_packet_alloc();
    // Moves the data into a packet the queue owns and leaves `packet` blank for the next read.
    av_packet_move_ref(copy, packet);
    std::lock_guard lock(mutex_);
    (copy->stream_index == f.videoIndex ? f.videoPackets : f.audioPackets).Push({Packet::Kind::Data, copy, serial, 0});
    cv_.notify_all();
  }
  av_packet_free(&packet);
}

// Decodes packets in queue order and passes on converted frames. The local `serial` changes only
// at a Flush, so frames still in the codec keep the serial they belong to and are dropped if a
// seek has overtaken them.
void MediaDecoder::VideoLoop() {
  {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return stop_ || opened_ || !error_.empty(); });
    if (!opened_) return;
  }
  Ffmpeg& f = *ff_;
  AVFrame* frame = av_frame_alloc();
  int serial = 0;
  int64_t dropBefore = 0, lastIndex = -1, errors = 0, delivered = 0;
  std::string lastError;

  auto deliver = [&]() {
    const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    const double time = pts != AV_NOPTS_VALUE ? static_cast<double>(pts) * av_q2d(f.videoBase) - f.videoStart
                                              : static_cast<double>(lastIndex + 1) / f.fps;
    // Times are snapped to the frame grid: a timestamp of 1536 in a 1/12800 time base is 0.12 s,
    // which at 25 fps is index 3.
    const int64_t index = std::llround(time * f.fps);
    ++framesDecoded_;
    // After a seek to frame 50 from a key frame at 48, frames 48 and 49 end here. The second test
    // keeps the indices strictly rising when two timestamps round to the same frame.
    if (index < dropBefore || index <= lastIndex) {
      ++droppedInDecoder_;
      return;
    }
    lastIndex = index;
    DecodedFrame out;
    out.serial = serial;
    out.index = index;
    out.time = static_cast<double>(index) / f.fps;
    out.width = frame->width;
    out.height = frame->height;
    out.pixels = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
    // The converter is reused while size and format stay the same, and replaced when the stream
    // changes them midway.
    f.sws = sws_getCachedContext(f.sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
                                 frame->height, AV_PIX_FMT_RGBA,
                                 // The fast converter leaves the last pixels of a row unset unless the width is a multiple of 16.
                                 frame->width % 16 == 0 ? SWS_BILINEAR : SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!f.sws) return;
    uint8_t* dst[4] = {out.pixels->data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {out.width * 4, 0, 0, 0};
    sws_scale(f.sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    ++delivered;
    // The costly conversion is done before taking the lock. Waiting for room here is what bounds
    // the memory held in decoded pictures.
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return stop_ || serial_ != serial || frames_.size() < kMaxFrames; });
    if (stop_ || serial_ != serial) return;
    frames_.push_back(std::move(out));
    highWater_ = std::max(highWater_, frames_.size());
    cv_.notify_all();
  };
  auto receive = [&] {
    while (!stopping()) {
      const int r = avcodec_receive_frame(f.video, frame);
      // A negative result means that the codec needs more input, is fully drained or has failed;
      // in each case the caller goes on with the next packet.
      if (r < 0) break;
      deliver();
      av_frame_unref(frame);
    }
  };

  while (true) {
    Packet p;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [&] { return stop_ || !f.videoPackets.packets.empty(); });
      if (stop_) break;
      p = f.videoPackets.Pop();
      cv_.notify_all();
    }
    if (p.kind == Packet::Kind::Flush) {
      avcodec_flush_buffers(f.video);
      serial = p.serial;
      dropBefore = p.seekFrame;
      // Without this reset, a seek backwards would have its frames dropped as already delivered.
      lastIndex = -1;
      continue;
    }
    if (p.kind == Packet::Kind::End) {
      // A null packet switches the codec to draining, so receive() obtains the frames it held back
      // for reordering. The codec refuses further input until the flush that follows, which makes
      // it usable again after a seek.
      avcodec_send_packet(f.video, nullptr);
      receive();
      avcodec_flush_buffers(f.video);
      // A stream that stops well before its announced end was cut off (a truncated file, a dropped connection).
      if (f.frameCount > 0 && lastIndex >= 0 && f.frameCount - (lastIndex + 1) > std::max<int64_t>(2, f.frameCount / 50)) {
        // The tolerance is 2 frames or 2 percent, whichever is larger: of 1000 announced frames 20
        // may be missing, 21 raise the error.
        Fail("The video " + url_ + " ends early, at " + Seconds(static_cast<double>(lastIndex + 1) / f.fps) + " s of " +
             Seconds(static_cast<double>(f.frameCount) / f.fps) + " s" + (lastError.empty() ? "" : " (" + lastError + ")"));
      } else if (lastIndex < 0 && delivered == 0 && serial == 0) {
        // Reported only before the first seek; a seek close to the end may rightly find no frame.
        Fail("No picture could be decoded from " + url_ + (lastError.empty() ? "" : ": " + lastError));
      }
      std::lock_guard lock(mutex_);
      // Set after the last frames were queued, so the end is never seen before them. If a seek
      // came in meanwhile, the older serial no longer matches and the mark has no effect.
      videoEndedSerial_ = serial;
      cv_.notify_all();
      continue;
    }
    const int r = avcodec_send_packet(f.video, p.packet);
    av_packet_free(&p.packet);
    if (r < 0 && r != AVERROR(EAGAIN)) {
      lastError = ErrorText(r);
      // Damaged packets are skipped; a stream that yields nothing but damage is given up.
      if (++errors > 100 && delivered == 0) {
        Fail("Cannot decode the video of " + url_ + ": " + lastError);
        break;
      }
      continue;
    }
    receive();
  }
  av_frame_free(&frame);
}

// The sound's counterpart of VideoLoop, with the same packet kinds, but its output goes to the
// ring, which does its own waiting and serial checks. Without a sound stream the thread ends at
// once.
void MediaDecoder::AudioLoop() {
  {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return stop_ || opened_ || !error_.empty(); });
    if (!opened_ || ff_->audioIndex < 0) return;
  }
  Ffmpeg& f = *ff_;
  AVFrame* frame = av_frame_alloc();
  int serial = 0;
  double dropBefore = 0.0;
  AVChannelLayout stereo;
  av_channel_layout_default(&stereo, 2);
  std::vector<float> buffer;

  auto deliver = [&] {
    // Built from the first frame after each Flush, because the input format is known for certain
    // only from a decoded frame. After a failure it is null again and the next frame tries anew.
    if (!f.swr) {
      if (swr_alloc_set_opts2(&f.swr, &stereo, AV_SAMPLE_FMT_FLT, audio::kSampleRate, &frame->ch_layout,
                              static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
          swr_init(f.swr) < 0) {
        swr_free(&f.swr);
        return;
      }
    }
    const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    // With 0.01 s still held in the resampler, a frame stamped 2.00 s yields sound that starts at
    // 1.99 s. The delay must be read before converting, which changes it.
    double time = pts != AV_NOPTS_VALUE ? static_cast<double>(pts) * av_q2d(f.audioBase) - f.videoStart : 0.0;
    // The resampler's delay moves the converted sound later than the frame's own time.
    time -= static_cast<double>(swr_get_delay(f.swr, audio::kSampleRate)) / audio::kSampleRate;
    // An upper bound that includes the held samples; the count really written is `got`, and only
    // that much of the buffer is used.
    const int capacity = swr_get_out_samples(f.swr, frame->nb_samples);
    if (capacity <= 0) return;
    buffer.resize(static_cast<size_t>(capacity) * 2);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(buffer.data())};
    const int got = swr_convert(f.swr, out, capacity, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (got <= 0) return;
    size_t first = 0;
    // Cuts the sound to start exactly at the sought frame: for a target of 2.0 s, a block from
    // 1.75 s loses its first 0.25 s and is stamped 2.0. A block that lies wholly before the target
    // is dropped.
    if (time < dropBefore) {
      first = static_cast<size_t>(std::llround((dropBefore - time) * audio::kSampleRate));
      if (first >= static_cast<size_t>(got)) return;
      time = dropBefore;
    }
    std::vector<float> samples(buffer.begin() + static_cast<ptrdiff_t>(first * 2), buffer.begin() + static_cast<ptrdiff_t>(got) * 2);
    // May block while the ring is full, so `mutex_` must not be held here. A refused chunk is
    // stale, and the Flush that follows in the queue brings the new serial.
    ring_->Push(serial, time, std::move(samples));
  };
  auto receive = [&] {
    while (!stopping()) {
      if (avcodec_receive_frame(f.audio, frame) < 0) break;
      deliver();
      av_frame_unref(frame);
    }
  };

  while (true) {
    Packet p;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [&] { return stop_ || !f.audioPackets.packets.empty(); });
      if (stop_) break;
      p = f.audioPackets.Pop();
      cv_.notify_all();
    }
    if (p.kind == Packet::Kind::Flush) {
      avcodec_flush_buffers(f.audio);
      // Discards the samples held from the old position, which would otherwise sound at the start
      // of the new one.
      swr_free(&f.swr);
      serial = p.serial;
      dropBefore = static_cast<double>(p.seekFrame) / f.fps;
      continue;
    }
    if (p.kind == Packet::Kind::End) {
      avcodec_send_packet(f.audio, nullptr);
      receive();
      avcodec_flush_buffers(f.audio);
      // Comes after the last Push of this serial, so the ring reports its end only once that sound
      // has been read too.
      ring_->SetEnded(serial);
      continue;
    }
    const int r = avcodec_send_packet(f.audio, p.packet);
    av_packet_free(&p.packet);
    if (r < 0 && r != AVERROR(EAGAIN)) continue;  // a damaged packet is a moment of silence
    receive();
  }
  av_channel_layout_uninit(&stereo);
  av_frame_free(&frame);
}

}  // namespace video::detail
