#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

#include <sys/stat.h>

struct AVCodecContext;
struct AVFormatContext;

// A recording opened for FFmpeg, from bytes in memory or from a stored file, with its best audio stream and that
// stream's decoder. FFmpeg reads nothing but the recording's own bytes, through input of our own: no protocol of its
// own is used and nothing that a recording names is opened, since a manifest, a playlist or a session description
// would have it connect to hosts, bind ports or read other files. Only the demuxers of the formats the guide plays
// read it (WAV, MP3, AAC, MPEG-4, Ogg and Matroska with WebM); anything else is refused before a demuxer sees it.
// Used by one thread at a time.
class RecordingContainer {
 public:
  // How the decoder meets a damaged packet: playing passes over it as any media player does, a check must see it.
  enum class Damage { passedOver, reported };

  // The bytes are read in place and must outlive the container.
  static std::unique_ptr<RecordingContainer> open(const QByteArray& bytes, Damage damage, QString* error);
  // Only a regular file is opened, never through a link: one could lead out of the guide's data to any file.
  static std::unique_ptr<RecordingContainer> open(const QString& path, Damage damage, QString* error);
  ~RecordingContainer();
  RecordingContainer(const RecordingContainer&) = delete;
  RecordingContainer& operator=(const RecordingContainer&) = delete;

  AVFormatContext* format() const { return _format; }
  int streamIndex() const { return _stream; }
  AVCodecContext* codec() const { return _codec; }
  qint64 size() const;
  // A stored file's status as it was opened: which file was read, whatever takes its name later.
  const std::optional<struct stat>& fileStatus() const;

 private:
  class Input;

  explicit RecordingContainer(std::unique_ptr<Input> input);
  std::optional<QString> open(Damage damage);
  std::optional<QString> openDecoder(Damage damage);

  std::unique_ptr<Input> _input;
  AVFormatContext* _format = nullptr;
  AVCodecContext* _codec = nullptr;
  int _stream = -1;
};
