/*
 * Writes one capture's AVI. Start reserves a temporary file beside the destination, opens the AVI
 * muxer on it, sets up the picture encoder and its pixel-format graph, and, if sound is wanted and
 * can be opened, a PCM encoder with its sound graph; then it writes the header. AddPicture and
 * PumpSound then convert, timestamp, encode and mux each picture and each sound frame. Timing is
 * measured from m_start, which is set once the header is written. The first failure is recorded by
 * fail and stops further writing. Finish drains the encoders, writes the trailer and commits the
 * temporary file onto the destination, keeping whatever was written before a failure.
 */
#include "CaptureWriter.h"

#include "CameraSession.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace rb::media {

namespace {

std::string reason(int err) {
    return std::error_code(err, std::generic_category()).message();
}

// The system's error behind a libav error number, 0 when it is libav's own.
int systemError(int err) {
    // AVERROR(e) is -e, so a value between -4096 and 0 is read back as a system errno; libav's own
    // error tags fall outside that range.
    return err < 0 && err > -4096 ? -err : 0;
}

} // namespace

bool CaptureWriter::Start(const std::string& destination, const CameraSettings& s,
                          const VideoFrameFormat& picture, bool testPattern, const std::atomic<bool>* abort,
                          int* code, std::string* error, std::string* soundError) {
    m_destination = destination;
    // The capture is written to a temporary name and reaches the destination only through Commit
    // in Finish; every refusal discards it.
    m_file.Reserve(destination, base::AtomicFile::Existing::Replace,
                   CameraSession::TemporaryName(destination));
    m_abort = abort;
    // Every early return goes through this lambda, so the caller always gets a code and text, and
    // the reserved file is always discarded.
    auto refuse = [&](int c, const std::string& text) {
        *code = c;
        *error = text;
        m_file.Discard();
        return false;
    };
    const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
    if (!avi) return refuse(kCaptureFailed, "This build cannot write AVI files.");
    // The rate is the settings' rate when set, otherwise the picture's own rate, otherwise 30 fps.
    // A non-positive numerator from either source also falls back to 30/1, so Seconds and
    // AddPicture never divide by zero.
    if (m_rate = s.frameRate.IsSet() ? AVRational{s.frameRate.num, s.frameRate.den}
                                     : (picture.frameRate.num > 0 ? picture.frameRate : AVRational{30, 1});
        m_rate.num <= 0)
        m_rate = {30, 1};

    if (std::filesystem::is_directory(destination))
        return refuse(kCaptureCannotWrite, "The file " + destination + " cannot be written: it is a folder.");
    int r = m_mux.Open(avi, m_file.Path(), abort);
    if (r < 0) {
        const int sys = systemError(r);
        return refuse(sys == ENOSPC ? kCaptureDiskFull : kCaptureCannotWrite,
                      "The file " + destination +
                          " cannot be written: " + (sys ? reason(sys) : av::ErrorText(r)));
    }

    // The picture: the device's frames in the encoder's pixel format.
    VideoEncoding v;
    v.codec = avcodec_find_encoder_by_name(CaptureCodecEncoder(s.codec));
    if (!v.codec)
        return refuse(kCaptureFailed,
                      std::string("This build has no ") + CaptureCodecName(s.codec) + " encoder.");
    v.width = picture.width;
    v.height = picture.height;
    // MJPEG is given the full-range (JPEG) variant of YUV 4:2:0, and MPEG-4 the ordinary one.
    v.pixelFormat = s.codec == CaptureCodec::Mjpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    v.frameRate = m_rate;
    v.sampleAspect = {1, 1};
    // Quality 100 is the finest quantiser (2), 1 the coarsest (31).
    const int quality = std::clamp(s.quality, 1, 100);
    // Maps quality linearly onto qscale 2..31 using integer arithmetic. Quality 100 gives 2 and
    // quality 1 gives 31; the default 75 gives 2 + 25*29/99 = 2 + 7 = 9. The encoder takes the
    // value in lambda units.
    const int qscale = 2 + (100 - quality) * 29 / 99;
    v.globalQuality = qscale * FF_QP2LAMBDA;
    // A thread count of 0 leaves the choice of thread count to libav.
    v.threads = 0;
    if ((r = m_video.Open(v, m_mux.WantsGlobalHeader())) < 0)
        return refuse(kCaptureFailed, "The picture encoder cannot be opened: " + av::ErrorText(r));
    VideoFrameFormat in = picture;
    m_pictureGraph.AddVideoInput("in", in);
    m_pictureGraph.AddOutput("out", true);
    // The graph turns whatever pixel format the device gives into the encoder's format.
    if (!m_pictureGraph.Build(
            FilterChain().Add(FilterStep("format").Arg("pix_fmts", av_get_pix_fmt_name(v.pixelFormat)))))
        return refuse(kCaptureFailed, "The picture cannot be converted: " + m_pictureGraph.Error());
    if (!(m_videoStream = m_mux.AddStream(m_video, &r)))
        return refuse(kCaptureFailed, "The file cannot take the picture: " + av::ErrorText(r));

    // The sound, when asked for and there is an input.
    if (s.includeAudio) {
        auto sound = std::make_unique<SoundInput>();
        std::string why;
        // The default sound input, as the recorder's device -1.
        const bool started = testPattern ? sound->StartTestTone(s.sampleRate, s.channels, &why)
                                         : sound->Start(SoundDevice{}, s.sampleRate, s.channels, &why);
        // A sound input that fails to start does not stop the capture: the reason goes to
        // soundError and the file gets no sound stream.
        if (started) {
            AudioEncoding a;
            a.codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
            // Stores 16-bit little-endian PCM, with any channel count other than 1 stored as
            // stereo. The aformat step below converts the input to exactly this format.
            a.sampleRate = s.sampleRate > 0 ? s.sampleRate : 44100;
            a.sampleFormat = AV_SAMPLE_FMT_S16;
            a.layout = av::ChannelLayout::Default(s.channels == 1 ? 1 : 2);
            if ((r = m_audio.Open(a, m_mux.WantsGlobalHeader())) < 0)
                return refuse(kCaptureFailed, "The sound encoder cannot be opened: " + av::ErrorText(r));
            AudioFrameFormat fmt = sound->Format();
            m_soundGraph.AddAudioInput("in", fmt);
            m_soundGraph.AddOutput("out", false);
            if (!m_soundGraph.Build(
                    FilterChain().Add(FilterStep("aformat")
                                          .Arg("sample_fmts", "s16")
                                          .Arg("sample_rates", a.sampleRate)
                                          .Arg("channel_layouts", s.channels == 1 ? "mono" : "stereo"))))
                return refuse(kCaptureFailed, "The sound cannot be converted: " + m_soundGraph.Error());
            if (!(m_audioStream = m_mux.AddStream(m_audio, &r)))
                return refuse(kCaptureFailed, "The file cannot take the sound: " + av::ErrorText(r));
            m_sound = std::move(sound);
        } else if (soundError) {
            *soundError = why;
        }
    }

    m_mux.SetTag("encoder", "Reelbatch camera capture");
    if ((r = m_mux.WriteHeader()) < 0) {
        // A failure on the underlying file is preferred to the muxer's return code, because it
        // carries the system's reason, such as a full disk.
        const int sys = systemError(m_mux.FileError() ? m_mux.FileError() : r);
        return refuse(sys == ENOSPC ? kCaptureDiskFull : kCaptureCannotWrite,
                      "The file " + destination +
                          " cannot be written: " + (sys ? reason(sys) : av::ErrorText(r)));
    }
    // The header is flushed at once, so the file on disk is a valid AVI from the start. m_start is
    // taken only after the header, so it is the time origin for both pictures and sound.
    avio_flush(m_mux.Context()->pb);
    m_headerWritten = true;
    m_start = m_lastFlush = Clock::now();
    return true;
}

double CaptureWriter::Seconds() const {
    // m_lastPts counts frame slots from 0, so the duration is the last slot plus one. For example,
    // slot 59 at 30 fps gives 60/30 = 2.0 seconds.
    return m_lastPts < 0 ? 0 : double(m_lastPts + 1) * m_rate.den / m_rate.num;
}

bool CaptureWriter::fail(int err, const std::string& doing) {
    // Only the first failure is recorded; later calls keep its code and text.
    if (m_failCode) return false;
    const int fileErr = m_mux.FileError();
    const int sys = systemError(fileErr ? fileErr : err);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", Seconds());
    // ENOSPC, EFBIG and EDQUOT are all reported as a full disk. Any other system error gives
    // kCaptureCannotWrite, and an error that is libav's own gives kCaptureFailed.
    if (sys == ENOSPC || sys == EFBIG || sys == EDQUOT) {
        m_failCode = kCaptureDiskFull;
        m_failure = "The disk is full (" + reason(sys) + "): the capture stopped after " + seconds +
                    " seconds and keeps what was written.";
    } else {
        m_failCode = sys ? kCaptureCannotWrite : kCaptureFailed;
        m_failure = doing + " failed (" + (sys ? reason(sys) : av::ErrorText(err)) +
                    "): the capture stopped after " + seconds + " seconds and keeps what was written.";
    }
    return false;
}

bool CaptureWriter::write(AVPacket* pkt, AVStream* stream, const Encoder& encoder) {
    pkt->stream_index = stream->index;
    // Packets come out in the encoder's time base and are rescaled to the stream's before muxing.
    av_packet_rescale_ts(pkt, encoder.Context()->time_base, stream->time_base);
    const int r = m_mux.Write(pkt);
    if (r < 0) return fail(r, "Writing the file");
    // The muxer can succeed while the file's I/O context has recorded an error, so the file is
    // checked after each packet.
    if (m_mux.FileError()) return fail(m_mux.FileError(), "Writing the file");
    return true;
}

bool CaptureWriter::encode(Encoder& encoder, AVStream* stream, const AVFrame* frame) {
    bool ok = true;
    const int r = encoder.Encode(
        frame, m_packet.get(), [&](AVPacket* p) { return ok = write(p, stream, encoder); }, nullptr);
    if (!ok) return false;
    if (r < 0 && r != AVERROR_EOF) return fail(r, "Encoding");
    return true;
}

bool CaptureWriter::AddPicture(AVFrame* frame, Clock::time_point arrived) {
    if (m_failCode) return false;
    const double elapsed = std::chrono::duration<double>(arrived - m_start).count();
    // A picture's slot is its arrival time since m_start multiplied by the frame rate. For
    // example, 1.02 s at 30 fps gives llround(30.6) = 31.
    const int64_t pts = std::max<int64_t>(0, std::llround(elapsed * m_rate.num / m_rate.den));
    // A picture that came early for its slot is left out; a late one leaves a gap that the
    // AVI fills by repeating the last picture.
    if (pts <= m_lastPts) return true;
    // The graph takes the picture's data; the preview still draws it.
    av::FramePtr copy = av::MakeFrame();
    // The picture is passed to the graph as a new reference, so the caller's frame keeps its data
    // for the preview.
    int r = av_frame_ref(copy.get(), frame);
    if (r >= 0) r = m_pictureGraph.Push(0, copy.get());
    if (r < 0) return fail(r, "Converting the picture");
    while ((r = m_pictureGraph.Pull(0, m_out.get())) == 0) {
        m_out->pts = pts;
        // Clearing the picture type lets the encoder choose the frame type itself.
        m_out->pict_type = AV_PICTURE_TYPE_NONE;
        const bool ok = encode(m_video, m_videoStream, m_out.get());
        av_frame_unref(m_out.get());
        if (!ok) return false;
        // m_lastPts advances only after a successful encode, so a failed picture never marks its
        // slot as used.
        m_lastPts = pts;
        ++m_frames;
    }
    const Clock::time_point now = Clock::now();
    // Flushes at most once a second, which bounds how much is lost if the program ends without a
    // trailer.
    if (now - m_lastFlush >= std::chrono::seconds(1)) {
        // What is on the disk plays, should the program end without its trailer.
        m_lastFlush = now;
        avio_flush(m_mux.Context()->pb);
        if (m_mux.FileError()) return fail(m_mux.FileError(), "Writing the file");
    }
    return PumpSound();
}

bool CaptureWriter::PumpSound() {
    if (m_failCode) return false;
    if (!m_sound) return true;
    for (SoundInput::Arrived& a : m_sound->Take()) {
        AVFrame* f = a.frame.get();
        // Sound captured before m_start is dropped.
        if (a.at < m_start) continue; // sound from before the capture's start
        if (m_nextSample < 0) {
            // The first sound lines up with the picture by when it arrived.
            const double elapsed = std::chrono::duration<double>(a.at - m_start).count();
            const int64_t rate = m_audio.Context()->sample_rate;
            // The arrival time marks the end of the first buffer, so the buffer's length is
            // subtracted to place its first sample. For example, 1024 samples arriving 0.5 s in,
            // at 44100 Hz, start at 22050 - 1024 = 21026.
            m_nextSample = std::max<int64_t>(0, std::llround(elapsed * rate) -
                                                    f->nb_samples * rate / std::max(1, f->sample_rate));
        }
        // Input timestamps count the samples fed to the graph. Output timestamps continue from
        // m_nextSample, so the sound stays contiguous after the first buffer.
        f->pts = m_soundInPts;
        m_soundInPts += f->nb_samples;
        int r = m_soundGraph.Push(0, f);
        if (r < 0) return fail(r, "Converting the sound");
        while ((r = m_soundGraph.Pull(0, m_out.get())) == 0) {
            m_out->pts = m_nextSample;
            m_nextSample += m_out->nb_samples;
            const bool ok = encode(m_audio, m_audioStream, m_out.get());
            av_frame_unref(m_out.get());
            if (!ok) return false;
        }
    }
    return true;
}

bool CaptureWriter::Finish(std::string* error) {
    if (m_sound) {
        // The input is stopped before the last pump, so no sound arrives after the final drain.
        m_sound->Stop();
        PumpSound();
    }
    if (!m_failCode) {
        // Passing a null frame drains each encoder's delayed packets. This is skipped after a
        // failure, when nothing more should be written.
        encode(m_video, m_videoStream, nullptr);
        if (m_audioStream) encode(m_audio, m_audioStream, nullptr);
    }
    // The trailer is written even after a failure, so the part already written has an index.
    const int r = m_mux.Finish();
    if (r < 0 && !m_failCode) fail(r, "Ending the file");
    // Without a header the file is not a valid AVI, so it is discarded rather than committed.
    if (!m_headerWritten) {
        m_file.Discard();
        return false;
    }
    // What was written plays, up to a failure too: it goes onto the destination.
    if (const base::FileStatus moved = m_file.Commit(); !moved.Ok()) {
        if (error) *error = "The capture could not be moved to " + m_destination + ": " + moved.Reason();
        return false;
    }
    // Returns true after a write failure too: the destination holds the part before the failure,
    // and the failure text goes to `error`.
    if (error && m_failCode) *error = m_failure;
    return true;
}

} // namespace rb::media
