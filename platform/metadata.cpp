// Metadata through exiv2 0.27, whose interface hands images over in std::auto_ptr: this file
// alone includes it, with that deprecation silenced. Every exiv2 call is inside a try: a block
// exiv2 refuses is left out, never a reason to refuse the pixels.
#include "platform/metadata.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <climits>
#include <exception>
#include <mutex>

namespace vorbel {

// Carries the EXIF, XMP and IPTC blocks of one picture's bytes over to another's. Read copies them
// into a TImpl held by a shared const object, so later calls only look at them: Value finds one
// entry by key, and WriteInto merges the blocks into an encoded file, editing copies where entries
// must change. Each of these three runs StartExiv2 before it touches exiv2. A refusal by exiv2
// comes back as null, an empty string or false instead of an exception.
struct TPictureMetadata::TImpl {
  Exiv2::ExifData Exif;
  Exiv2::XmpData Xmp;
  Exiv2::IptcData Iptc;
};

namespace {

// exiv2's start: its XMP toolkit once per process, its messages off (they would go to stderr).
void StartExiv2() {
  static std::once_flag once;
  // A thread that arrives during the first call waits here until the toolkit is ready.
  std::call_once(once, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
  });
}

// IFD0 tags that describe the old file's pixels (layout, strips, tiles, profile): the new file
// writes its own.
constexpr const char* kPictureTags[] = {
    "Exif.Image.NewSubfileType",
    "Exif.Image.SubfileType",
    "Exif.Image.ImageWidth",
    "Exif.Image.ImageLength",
    "Exif.Image.BitsPerSample",
    "Exif.Image.Compression",
    "Exif.Image.PhotometricInterpretation",
    "Exif.Image.FillOrder",
    "Exif.Image.StripOffsets",
    "Exif.Image.SamplesPerPixel",
    "Exif.Image.RowsPerStrip",
    "Exif.Image.StripByteCounts",
    "Exif.Image.PlanarConfiguration",
    "Exif.Image.Predictor",
    "Exif.Image.TileWidth",
    "Exif.Image.TileLength",
    "Exif.Image.TileOffsets",
    "Exif.Image.TileByteCounts",
    "Exif.Image.ExtraSamples",
    "Exif.Image.SampleFormat",
    "Exif.Image.InterColorProfile",
    "Exif.Image.YCbCrSubSampling",
    "Exif.Image.YCbCrPositioning",
    "Exif.Image.JPEGInterchangeFormat",
    "Exif.Image.JPEGInterchangeFormatLength",
    "Exif.Image.InkSet",
    "Exif.Image.PageNumber",
};

// A key can occur more than once, and erasing invalidates the iterator, so the search starts again
// until none is left.
void Erase(Exiv2::ExifData& exif, const char* key) {
  auto it = exif.findKey(Exiv2::ExifKey(key));
  while (it != exif.end()) {
    exif.erase(it);
    it = exif.findKey(Exiv2::ExifKey(key));
  }
}

// The bytes exiv2's memory image holds now.
std::vector<uint8_t> BytesOf(Exiv2::BasicIo& io) {
  if (io.open() != 0) throw Exiv2::Error(Exiv2::kerDataSourceOpenFailed, io.path(), "");
  const long size = io.size();
  Exiv2::DataBuf buf = io.read(size);
  io.close();
  // A short read leaves size_ below the size asked for; throwing makes WriteInto give up with its
  // file unchanged.
  if (buf.size_ != size) throw Exiv2::Error(Exiv2::kerInputDataReadFailed);
  return std::vector<uint8_t>(buf.pData_, buf.pData_ + buf.size_);
}

}  // namespace

// impl must not be null, since Value and WriteInto dereference it unchecked.
TPictureMetadata::TPictureMetadata(std::unique_ptr<TImpl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the complete TImpl to delete it, and the header only
// declares that type.
TPictureMetadata::~TPictureMetadata() = default;

std::shared_ptr<const TPictureMetadata> TPictureMetadata::Read(const uint8_t* data, size_t size, bool* unreadable) {
  if (unreadable) *unreadable = false;
  // exiv2 takes the length as a long, so a larger size could not be passed on. Empty input gives
  // null without counting as unreadable.
  if (!data || size == 0 || size > static_cast<size_t>(LONG_MAX)) return nullptr;
  StartExiv2();
  try {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(data, static_cast<long>(size));
    if (!image.get()) return nullptr;
    image->readMetadata();
    auto impl = std::make_unique<TImpl>();
    // The blocks are copied out of the image, so the result does not depend on data after the
    // return.
    impl->Exif = image->exifData();
    impl->Xmp = image->xmpData();
    impl->Iptc = image->iptcData();
    if (impl->Exif.empty() && impl->Xmp.empty() && impl->Iptc.empty()) return nullptr;
    return std::make_shared<const TPictureMetadata>(std::move(impl));
  } catch (const Exiv2::AnyError&) {
  } catch (const std::exception&) {}
  // Reached only from the handlers, as every path through the try returns: a picture without
  // metadata gives null with the flag still false.
  if (unreadable) *unreadable = true;
  return nullptr;
}

// The prefix picks the block to search. An unknown prefix gives "", and so does a malformed key,
// whose constructor throws. toString gives the stored value, so an orientation reads "6" and not a
// description.
std::string TPictureMetadata::Value(const std::string& key) const {
  StartExiv2();
  try {
    if (key.starts_with("Exif.")) {
      auto it = impl_->Exif.findKey(Exiv2::ExifKey(key));
      return it == impl_->Exif.end() ? std::string() : it->toString();
    }
    if (key.starts_with("Xmp.")) {
      auto it = impl_->Xmp.findKey(Exiv2::XmpKey(key));
      return it == impl_->Xmp.end() ? std::string() : it->toString();
    }
    if (key.starts_with("Iptc.")) {
      auto it = impl_->Iptc.findKey(Exiv2::IptcKey(key));
      return it == impl_->Iptc.end() ? std::string() : it->toString();
    }
  } catch (const Exiv2::AnyError&) {
  } catch (const std::exception&) {}
  return std::string();
}

bool TPictureMetadata::WriteInto(std::vector<uint8_t>& file, int width, int height) const {
  if (file.empty() || file.size() > static_cast<size_t>(LONG_MAX)) return false;
  StartExiv2();
  try {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(file.data(), static_cast<long>(file.size()));
    if (!image.get()) return false;
    // Loads what the new file already holds, so that a kind of block this object lacks is kept
    // when the metadata is written.
    image->readMetadata();
    if (!impl_->Exif.empty()) {
      Exiv2::ExifData exif = impl_->Exif;
      for (const char* key : kPictureTags) Erase(exif, key);
      // The thumbnail has its own key group, which the Exif.Image keys above do not reach.
      Exiv2::ExifThumb(exif).erase();
      // Assigning through [] adds the entry when it is absent. The casts choose the stored type:
      // 16 bits become a SHORT, 32 bits a LONG.
      exif["Exif.Image.Orientation"] = static_cast<uint16_t>(1);
      exif["Exif.Photo.PixelXDimension"] = static_cast<uint32_t>(width);
      exif["Exif.Photo.PixelYDimension"] = static_cast<uint32_t>(height);
      exif["Exif.Photo.ColorSpace"] = static_cast<uint16_t>(1);  // sRGB
      image->setExifData(exif);
    }
    if (!impl_->Xmp.empty()) {
      Exiv2::XmpData xmp = impl_->Xmp;
      // These repeat the old file's orientation, size and profile in XMP; they are dropped, not
      // rewritten, so they cannot contradict the EXIF values set above.
      for (const char* key : {"Xmp.tiff.Orientation", "Xmp.tiff.ImageWidth", "Xmp.tiff.ImageLength",
                              "Xmp.exif.PixelXDimension", "Xmp.exif.PixelYDimension", "Xmp.photoshop.ICCProfile"}) {
        auto it = xmp.findKey(Exiv2::XmpKey(key));
        if (it != xmp.end()) xmp.erase(it);
      }
      image->setXmpData(xmp);
    }
    if (!impl_->Iptc.empty()) {
      // Its own try keeps this refusal from the outer handler, which would return false and lose
      // the EXIF and XMP as well.
      try {
        image->setIptcData(impl_->Iptc);
      } catch (const Exiv2::AnyError&) {
        // The format holds no IPTC (WebP): the rest is still written.
      }
    }
    image->writeMetadata();
    std::vector<uint8_t> written = BytesOf(image->io());
    // What exiv2 wrote must read back.
    Exiv2::Image::AutoPtr check = Exiv2::ImageFactory::open(written.data(), static_cast<long>(written.size()));
    if (!check.get()) return false;
    check->readMetadata();
    // The caller's bytes change only here, after the check has parsed the result; every earlier
    // exit leaves them as they were.
    file = std::move(written);
    return true;
  } catch (const Exiv2::AnyError&) {
  } catch (const std::exception&) {}
  return false;
}

}  // namespace vorbel

#pragma GCC diagnostic pop
