// A Boost.Iostreams device over an Afile, so that the library's standard
// streams read and write through it:
//
//   Afile file;
//   file.Create("out.txt");
//   boost::iostreams::stream<AfileDevice> out(file);
//   out << "text";
//
// The device does not own the file; the file must outlive the stream. Reading
// uses Afile::Read, writing Afile::Write (a failure sets the stream's badbit),
// seeking Afile::Seek.
#pragma once

#include <ios>

#include <boost/iostreams/categories.hpp>
#include <boost/iostreams/positioning.hpp>

#include "ostrellib/files/Afile.h"

class AfileDevice {
public:
  using char_type = char;
  struct category : boost::iostreams::seekable_device_tag {};

  explicit AfileDevice(Afile& file) : file_(&file) {}

  // Bytes read, or -1 at the end of the file.
  std::streamsize read(char* buffer, std::streamsize count);
  // Throws std::ios_base::failure when the file refuses the bytes.
  std::streamsize write(const char* buffer, std::streamsize count);
  std::streampos seek(boost::iostreams::stream_offset offset, std::ios_base::seekdir way);

  Afile& File() const { return *file_; }

private:
  Afile* file_;
};
