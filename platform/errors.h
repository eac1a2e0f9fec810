// The one family of errors the engine raises. The app shows what() in its error box.
#pragma once
#include <stdexcept>
#include <string>

namespace vorbel {

class EVorbelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that could not be opened, read or written.
class EFileError : public EVorbelError {
 public:
  using EVorbelError::EVorbelError;
};

// A picture file whose contents are not a valid image.
class EInvalidGraphic : public EVorbelError {
 public:
  using EVorbelError::EVorbelError;
};

// A JPEG that libjpeg refused to read or write.
class EJPEGError : public EVorbelError {
 public:
  using EVorbelError::EVorbelError;
};

// A size beyond what Vorbel accepts (pixel count or memory).
class ELimitError : public EVorbelError {
 public:
  using EVorbelError::EVorbelError;
};

}  // namespace vorbel
