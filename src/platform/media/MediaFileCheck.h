#pragma once

#include <QByteArray>

// Whether a picture's or a recording's bytes are whole: readable to their end, not cut short or garbled where
// their format can tell. Downloads keep only whole files, since a stored file is never asked for again.
// Safe on any thread.
namespace MediaFileCheck {

// Decodable by the picture readers; a JPEG must also reach its end marker after its scan data, since one cut short
// still decodes with its missing part painted grey. What a JPEG carries after its end marker does not count.
bool isWholePicture(const QByteArray& bytes);
// An audio stream of a format the guide plays, in a file as long as its own structure says (for MPEG-4 files), whose
// packets decode: all of them in a short recording, a bounded sample of a long one (its start, windows spread over it
// and the stretch before its end), so that the check of hours of sound takes a moment. Nothing the bytes name is
// opened.
bool isWholeRecording(const QByteArray& bytes);

}  // namespace MediaFileCheck
