/*
 * Checks that a write blocked on a full stream goes on when another thread reads, and gives up
 * when the stream is cancelled.
 */
#include "platform/audio/AudioStream.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace audio_stream_test {

TEST(AudioStreamTest, AProducerWaitsWhileTheStreamIsFullAndStopsWhenCancelled) {
  AudioStream stream(22050, 1, 100);
  QByteArray samples(1000 * 2, Qt::Uninitialized);
  // Each sample holds its own index, so a lost, repeated or reordered frame shows in the
  // comparison.
  for (int i = 0; i < 1000; ++i) reinterpret_cast<qint16*>(samples.data())[i] = qint16(i);
  std::atomic<bool> accepted = true;
  std::atomic<bool> returned = false;
  std::thread producer([&] {
    accepted = stream.write(samples.constData(), 1000);
    returned = true;
  });

  ASSERT_TRUE(waitUntil([&] { return stream.availableFrames() == 100; }));
  EXPECT_FALSE(returned);
  QByteArray heard = stream.read(60);
  ASSERT_TRUE(waitUntil([&] { return stream.availableFrames() == 100; })) << "the producer fills what was read";
  heard += stream.read(1000);
  EXPECT_EQ(heard, samples.left(160 * 2));

  // After 160 frames were read, 840 remain and only 100 fit, so joining before cancelling would
  // hang.
  stream.cancel();
  producer.join();
  EXPECT_FALSE(accepted);
  EXPECT_FALSE(stream.atEnd());
}

}  // namespace audio_stream_test
