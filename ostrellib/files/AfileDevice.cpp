/*
 * Adapts an Afile to the Boost.Iostreams device calls, splitting large transfers into chunks that
 * fit an int and turning failed operations into std::ios_base::failure.
 */
#include "ostrellib/files/AfileDevice.h"

#include <algorithm>
#include <climits>

std::streamsize AfileDevice::read(char* buffer, std::streamsize count) {
  std::streamsize total = 0;
  while (total < count) {
    const int chunk = static_cast<int>(std::min<std::streamsize>(count - total, INT_MAX));
    int got = 0;
    if (!file_->Read(buffer + total, chunk, &got)) {
      throw std::ios_base::failure("read failed");
    }
    if (got == 0) {
      break;
    }
    total += got;
    // A short read ends the loop, so what has arrived is returned without asking again.
    if (got < chunk) {
      break;
    }
  }
  // Boost.Iostreams takes -1 as the end of the stream; a request for 0 bytes must still return 0.
  return total == 0 && count > 0 ? -1 : total;
}

std::streamsize AfileDevice::write(const char* buffer, std::streamsize count) {
  std::streamsize total = 0;
  while (total < count) {
    const int chunk = static_cast<int>(std::min<std::streamsize>(count - total, INT_MAX));
    if (!file_->Write(buffer + total, chunk)) {
      throw std::ios_base::failure("write failed");
    }
    total += chunk;
  }
  return total;
}

std::streampos AfileDevice::seek(boost::iostreams::stream_offset offset, std::ios_base::seekdir way) {
  const int origin = way == std::ios_base::beg ? 0 : way == std::ios_base::cur ? 1 : 2;
  const std::streampos position = file_->Seek(offset, origin);
  // Afile reports a failed move as -1, which becomes an exception here.
  if (position == std::streampos(std::streamoff(-1))) {
    throw std::ios_base::failure("seek failed");
  }
  return position;
}
