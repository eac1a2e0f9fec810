#include "surface/history.h"

#include <lz4.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/bitmap.h"
#include "platform/parallel.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

namespace {

constexpr int TW = THistory::TileWidth, TH = THistory::TileHeight;
// Below this many tiles a step's work runs on the calling thread.
constexpr int kParallelTiles = 64;
// Bookkeeping counted per step and per tile, beside the pixel bytes.
constexpr int64_t kStepOverhead = 128;
constexpr int64_t kTileOverhead = 32;

struct TShape {
  int Width = 0, Height = 0;
  TPixelFormat Format = pf24bit;
  bool Transparent = false;
  TColor TransparentColor = clWhite;
  bool operator==(const TShape&) const = default;

  static TShape Of(const TBitmap& b) {
    return TShape{b.Width(), b.Height(), b.PixelFormat(), b.Transparent(), b.TransparentColor()};
  }
  int Bpp() const { return Format == pf8bit ? 1 : Format == pf24bit ? 3 : 4; }
  int TilesX() const { return (Width + TW - 1) / TW; }
  int TilesY() const { return (Height + TH - 1) / TH; }
  int TileCount() const { return TilesX() * TilesY(); }
  TRect TileRect(int index) const {
    const int tx = index % TilesX(), ty = index / TilesX();
    return TRect{tx * TW, ty * TH, std::min(Width, tx * TW + TW), std::min(Height, ty * TH + TH)};
  }
  size_t TileBytes(int index) const {
    const TRect r = TileRect(index);
    return static_cast<size_t>(r.Width()) * Bpp() * r.Height();
  }
};

// Bytes that are not zeroed when a buffer grows: every tile buffer is written in full at once.
template <class T>
struct TNoInit : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = TNoInit<U>;
  };
  TNoInit() = default;
  template <class U>
  TNoInit(const TNoInit<U>&) {}
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};
using TBytes = std::vector<uint8_t, TNoInit<uint8_t>>;

// One tile's contents in a step: raw rows, or LZ4 when that paid.
struct TTile {
  int Index = 0;
  bool Packed = false;
  TBytes Data;
};

struct TStep {
  std::string Name;
  uint64_t Id = 0;
  bool Whole = false;  // the size or format changed: Tiles hold the whole other picture
  TShape Shape;        // the other picture's shape (for Whole steps)
  std::vector<TTile> Tiles;
  int64_t Bytes = 0;
  // The metadata of the other state, when the step changed it.
  bool HasMetadata = false;
  std::shared_ptr<const TPictureMetadata> Metadata;
  // The step began another document: the other one's file name and saved marker.
  bool Document = false;
  std::string FileName;
  uint64_t SavedId = 0;
};

// The saved marker of a document never saved: no state has this id.
constexpr uint64_t kNeverSaved = UINT64_MAX;

void ReadTile(const TBitmap& pic, const TShape& s, int index, uint8_t* out) {
  const TRect r = s.TileRect(index);
  const size_t n = static_cast<size_t>(r.Width()) * s.Bpp();
  for (int y = r.Top; y < r.Bottom; ++y, out += n)
    std::memcpy(out, pic.ScanLine(y) + static_cast<size_t>(r.Left) * s.Bpp(), n);
}

void WriteTile(TBitmap& pic, const TShape& s, int index, const uint8_t* in) {
  const TRect r = s.TileRect(index);
  const size_t n = static_cast<size_t>(r.Width()) * s.Bpp();
  for (int y = r.Top; y < r.Bottom; ++y, in += n)
    std::memcpy(pic.ScanLine(y) + static_cast<size_t>(r.Left) * s.Bpp(), in, n);
}

bool TileDiffers(const TBitmap& pic, const TShape& s, int index, const uint8_t* in) {
  const TRect r = s.TileRect(index);
  const size_t n = static_cast<size_t>(r.Width()) * s.Bpp();
  for (int y = r.Top; y < r.Bottom; ++y, in += n)
    if (std::memcmp(pic.ScanLine(y) + static_cast<size_t>(r.Left) * s.Bpp(), in, n) != 0) return true;
  return false;
}

// Runs f(i) for i in [0, n), in bands on the pool for large n. History work is never
// cancelled by the job of the operation around it, nor counted in its progress.
template <class F>
void ForTiles(int n, F&& f) {
  if (n < kParallelTiles) {
    TJobScope noJob(nullptr);
    for (int i = 0; i < n; ++i) f(i);
    return;
  }
  ParallelRowsQuiet(0, n, [&](int b, int e) {
    for (int i = b; i < e; ++i) f(i);
  });
}

// Compresses the tile's raw rows in place when LZ4 saves at least an eighth.
void Pack(TTile& t) {
  if (t.Packed || t.Data.empty()) return;
  const int raw = static_cast<int>(t.Data.size());
  thread_local std::vector<uint8_t> scratch;
  scratch.resize(static_cast<size_t>(LZ4_compressBound(raw)));
  const int n = LZ4_compress_default(reinterpret_cast<const char*>(t.Data.data()),
                                     reinterpret_cast<char*>(scratch.data()), raw, static_cast<int>(scratch.size()));
  if (n <= 0 || n > raw - raw / 8) return;
  TBytes packed(scratch.begin(), scratch.begin() + n);  // a buffer of its own size, not the raw one's
  t.Data.swap(packed);
  t.Packed = true;
}

// Packs the step's tiles when LZ4 pays on a sample of them. The tiles of one step are mostly
// alike (a photograph's barely compress, a drawing's flat areas do), so an evenly spread
// handful decides for all, and a step of incompressible tiles costs no compression work.
constexpr int kSampleTiles = 8;
void PackWherePaying(std::vector<TTile>& tiles) {
  const int n = static_cast<int>(tiles.size());
  const int s = std::min(n, kSampleTiles);
  std::vector<uint8_t> tried(static_cast<size_t>(n), 0);
  int packed = 0;
  for (int j = 0; j < s; ++j) {
    const int i = static_cast<int>(static_cast<int64_t>(j) * n / s);
    tried[i] = 1;
    Pack(tiles[i]);
    packed += tiles[i].Packed;
  }
  if (packed * 2 < s) return;
  ForTiles(n, [&](int i) {
    if (!tried[i]) Pack(tiles[i]);
  });
}

// The tile's raw rows (rawSize bytes), unpacking when needed.
TBytes Unpack(TTile& t, size_t rawSize) {
  if (!t.Packed) return std::move(t.Data);
  TBytes raw(rawSize);
  const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(t.Data.data()), reinterpret_cast<char*>(raw.data()),
                                    static_cast<int>(t.Data.size()), static_cast<int>(rawSize));
  if (n != static_cast<int>(rawSize)) throw std::logic_error("history tile damaged");
  return raw;
}

int64_t BytesOf(const TStep& s) {
  int64_t b = kStepOverhead + static_cast<int64_t>(s.Name.size() + s.FileName.size());
  for (const TTile& t : s.Tiles) b += kTileOverhead + static_cast<int64_t>(t.Data.capacity());
  return b;
}

}  // namespace

struct THistory::TImpl {
  TBitmap& Pic;
  // The picture after the last step, tile by tile.
  TShape ShadowShape;
  // Each tile is replaced, never written in place, and may be shared with snapshots.
  std::vector<std::shared_ptr<TBytes>> Shadow;
  // The open step.
  int Depth = 0;
  std::string Name;
  bool AnyTouch = false;
  bool SizeTouched = false;
  // The document's metadata, and what it was when the open step first changed it.
  std::shared_ptr<const TPictureMetadata> Metadata, MetadataBefore;
  bool MetadataTouched = false;
  std::vector<int> Dirty;          // tiles marked in the open step, each once
  std::vector<uint8_t> DirtyFlag;  // per shadow tile
  bool NewDocument = false;        // the open step set the file name
  std::string FileNameBefore;      // the file name when it did
  bool SavedAtEnd = false;         // MarkSaved during the open step
  std::string FileName;
  // Steps [0, Pos) can be undone, [Pos, size) redone.
  std::deque<TStep> Steps;
  size_t Pos = 0;
  uint64_t NextId = 1;
  uint64_t BaseId = 0;  // the state before Steps[0]
  uint64_t SavedId = 0;
  int64_t Budget = DefaultHistoryBudget;
  int64_t Bytes = 0;
  bool Off = false;  // recording switched off: no shadow, no steps

  explicit TImpl(TBitmap& p) : Pic(p) { RebuildShadow(); }

  uint64_t CurrentId() const { return Pos > 0 ? Steps[Pos - 1].Id : BaseId; }

  void RebuildShadow() {
    if (Off) {
      ShadowShape = TShape{};
      std::vector<std::shared_ptr<TBytes>>().swap(Shadow);
      std::vector<uint8_t>().swap(DirtyFlag);
      Dirty.clear();
      return;
    }
    ShadowShape = TShape::Of(Pic);
    const int n = ShadowShape.TileCount();
    Shadow.assign(static_cast<size_t>(n), nullptr);
    ForTiles(n, [&](int i) { Shadow[i] = ReadShadowTile(i); });
    DirtyFlag.assign(static_cast<size_t>(n), 0);
    Dirty.clear();
  }

  // The picture's tile i as a new shadow tile.
  std::shared_ptr<TBytes> ReadShadowTile(int i) const {
    auto t = std::make_shared<TBytes>(ShadowShape.TileBytes(i));
    ReadTile(Pic, ShadowShape, i, t->data());
    return t;
  }

  // Shadow tile i's bytes for a step; copied when a snapshot still shares them. A snapshot let
  // go on another thread: its release of the count, seen here, orders its reads before ours.
  TBytes TakeShadow(int i) {
    std::shared_ptr<TBytes> t = std::move(Shadow[i]);
    if (t.use_count() != 1) return *t;
    std::atomic_thread_fence(std::memory_order_acquire);
    return std::move(*t);
  }

  void ClearDirty() {
    for (int i : Dirty) DirtyFlag[i] = 0;
    Dirty.clear();
    AnyTouch = SizeTouched = false;
    MetadataTouched = false;
    MetadataBefore.reset();
  }

  // The open step's document change, once the step is recorded (or dropped).
  void EndDocumentChange(TStep* step) {
    if (NewDocument) {
      if (step) {
        step->Document = true;
        step->FileName = std::move(FileNameBefore);
        step->SavedId = SavedId;
      }
      SavedId = kNeverSaved;
    }
    if (SavedAtEnd) SavedId = CurrentId();
    NewDocument = SavedAtEnd = false;
    FileNameBefore.clear();
  }

  void Touch(const TRect& r, bool sizeChanged) {
    AnyTouch = true;
    if (Off) return;
    if (sizeChanged) SizeTouched = true;
    if (SizeTouched || !(TShape::Of(Pic) == ShadowShape)) return;  // the whole picture is compared at the end
    const TRect c = IntersectRect(r, TRect{0, 0, ShadowShape.Width, ShadowShape.Height});
    if (c.IsEmpty()) return;
    const int tx = ShadowShape.TilesX();
    for (int ty = c.Top / TH; ty <= (c.Bottom - 1) / TH; ++ty)
      for (int x = c.Left / TW; x <= (c.Right - 1) / TW; ++x) {
        const int i = ty * tx + x;
        if (!DirtyFlag[i]) {
          DirtyFlag[i] = 1;
          Dirty.push_back(i);
        }
      }
  }

  // Builds the step from the open step's marks and brings the shadow up to date.
  bool Record() {
    TStep step;
    step.Name = Name;
    if (MetadataTouched && MetadataBefore != Metadata) {
      step.HasMetadata = true;
      step.Metadata = MetadataBefore;
    }
    const TShape now = TShape::Of(Pic);
    if (!(now == ShadowShape)) {
      step.Whole = true;
      step.Shape = ShadowShape;
      const int n = ShadowShape.TileCount();
      step.Tiles.resize(static_cast<size_t>(n));
      ForTiles(n, [&](int i) {
        step.Tiles[i].Index = i;
        step.Tiles[i].Data = TakeShadow(i);
      });
      PackWherePaying(step.Tiles);
      RebuildShadow();
    } else {
      if (SizeTouched) {  // resized and back again, or reloaded: compare every tile
        Dirty.resize(static_cast<size_t>(ShadowShape.TileCount()));
        for (size_t i = 0; i < Dirty.size(); ++i) Dirty[i] = static_cast<int>(i);
      }
      std::vector<TTile> found(Dirty.size());
      std::vector<uint8_t> differs(Dirty.size(), 0);
      ForTiles(static_cast<int>(Dirty.size()), [&](int k) {
        const int i = Dirty[k];
        if (!TileDiffers(Pic, ShadowShape, i, Shadow[i]->data())) return;
        differs[k] = 1;
        found[k].Index = i;
        found[k].Data = TakeShadow(i);
        Shadow[i] = ReadShadowTile(i);
      });
      for (size_t k = 0; k < found.size(); ++k)
        if (differs[k]) step.Tiles.push_back(std::move(found[k]));
      PackWherePaying(step.Tiles);
    }
    ClearDirty();
    if (step.Tiles.empty() && !step.Whole && !NewDocument && !step.HasMetadata) return false;
    // A new change discards what could be redone.
    for (size_t i = Pos; i < Steps.size(); ++i) Bytes -= Steps[i].Bytes;
    Steps.resize(Pos);
    step.Id = NextId++;
    Steps.push_back(std::move(step));
    Pos = Steps.size();
    EndDocumentChange(&Steps.back());
    Steps.back().Bytes = BytesOf(Steps.back());
    Bytes += Steps.back().Bytes;
    Trim();
    return true;
  }

  // Drops the oldest steps while over budget; one always stays. A redo step is never dropped:
  // the newest picture stays reachable. Undo leaves the tiles it takes back unpacked, so undoing
  // everything can pass the budget with only redo steps left; they are then kept as they are.
  void Trim() {
    while (Bytes > Budget && Steps.size() > 1 && Pos > 0) {
      Bytes -= Steps.front().Bytes;
      BaseId = Steps.front().Id;
      Steps.pop_front();
      --Pos;
    }
  }

  void Reshape(const TShape& s) {
    if (!(TShape::Of(Pic) == TShape{s.Width, s.Height, s.Format, Pic.Transparent(), Pic.TransparentColor()})) {
      if (Pic.PixelFormat() != s.Format) {
        Pic.SetSize(0, 0);
        Pic.SetPixelFormat(s.Format);
      }
      Pic.SetSize(s.Width, s.Height);
    }
    Pic.SetTransparent(s.Transparent);
    Pic.SetTransparentColor(s.TransparentColor);
  }

  // Exchanges the step's contents with the picture's: afterwards the picture is the other
  // state and the step holds the one it left.
  void Swap(TStep& step) {
    Bytes -= step.Bytes;
    if (step.HasMetadata) std::swap(Metadata, step.Metadata);
    if (step.Document) {
      std::swap(step.FileName, FileName);
      std::swap(step.SavedId, SavedId);
    }
    if (step.Whole) {
      const TShape other = step.Shape;
      std::vector<TTile> tiles = std::move(step.Tiles);
      step.Shape = ShadowShape;
      step.Tiles.resize(Shadow.size());
      for (size_t i = 0; i < Shadow.size(); ++i) {
        step.Tiles[i].Index = static_cast<int>(i);
        step.Tiles[i].Data = TakeShadow(static_cast<int>(i));
      }
      Reshape(other);
      ShadowShape = other;
      Shadow.assign(tiles.size(), nullptr);
      DirtyFlag.assign(tiles.size(), 0);
      ForTiles(static_cast<int>(tiles.size()), [&](int i) {
        Shadow[i] = std::make_shared<TBytes>(Unpack(tiles[i], ShadowShape.TileBytes(i)));
        WriteTile(Pic, ShadowShape, i, Shadow[i]->data());
      });
      Pic.MarkAllChanged();
    } else {
      ForTiles(static_cast<int>(step.Tiles.size()), [&](int k) {
        TTile& t = step.Tiles[k];
        TBytes back = Unpack(t, ShadowShape.TileBytes(t.Index));
        t.Data = TakeShadow(t.Index);
        t.Packed = false;
        Shadow[t.Index] = std::make_shared<TBytes>(std::move(back));
        WriteTile(Pic, ShadowShape, t.Index, Shadow[t.Index]->data());
      });
      for (const TTile& t : step.Tiles) Pic.MarkChanged(ShadowShape.TileRect(t.Index));
    }
    step.Bytes = BytesOf(step);
    Bytes += step.Bytes;
  }

  void Cancel() {
    if (MetadataTouched) Metadata = MetadataBefore;
    if (Off) {
      // Nothing was kept to put back.
    } else if (!(TShape::Of(Pic) == ShadowShape)) {
      Reshape(ShadowShape);
      ForTiles(ShadowShape.TileCount(), [&](int i) { WriteTile(Pic, ShadowShape, i, Shadow[i]->data()); });
      Pic.MarkAllChanged();
    } else if (SizeTouched) {
      ForTiles(ShadowShape.TileCount(), [&](int i) { WriteTile(Pic, ShadowShape, i, Shadow[i]->data()); });
      Pic.MarkAllChanged();
    } else {
      for (int i : Dirty) {
        WriteTile(Pic, ShadowShape, i, Shadow[i]->data());
        Pic.MarkChanged(ShadowShape.TileRect(i));
      }
    }
    ClearDirty();
    if (NewDocument) FileName = std::move(FileNameBefore);
    NewDocument = SavedAtEnd = false;
    FileNameBefore.clear();
    Depth = 0;
    Name.clear();
  }
};

THistory::THistory(TBitmap& picture) : impl_(std::make_unique<TImpl>(picture)) {}
THistory::~THistory() = default;

void THistory::Reset() {
  TImpl& h = *impl_;
  h.Steps.clear();
  h.Pos = 0;
  h.Bytes = 0;
  h.Depth = 0;
  h.Name.clear();
  h.AnyTouch = h.SizeTouched = false;
  h.NewDocument = h.SavedAtEnd = false;
  h.FileNameBefore.clear();
  h.BaseId = h.SavedId = h.NextId++;
  h.RebuildShadow();
}

void THistory::Begin(std::string_view name) {
  if (impl_->Depth++ == 0) impl_->Name.assign(name);
}

bool THistory::End() {
  TImpl& h = *impl_;
  if (h.Depth == 0) return false;
  if (--h.Depth > 0) return false;
  const bool recorded = (h.AnyTouch || h.NewDocument || h.MetadataTouched) && !h.Off && h.Record();
  if (!recorded) h.EndDocumentChange(nullptr);
  h.ClearDirty();
  h.Name.clear();
  return recorded;
}

void THistory::SetRecording(bool on) {
  if (impl_->Off == !on) return;
  impl_->Off = !on;
  Reset();
}
bool THistory::Recording() const { return !impl_->Off; }

bool THistory::Open() const { return impl_->Depth > 0; }
int THistory::Depth() const { return impl_->Depth; }
const std::string& THistory::OpenName() const { return impl_->Name; }
void THistory::Touch(const TRect& changed, bool sizeChanged) { impl_->Touch(changed, sizeChanged); }
bool THistory::Touched() const { return impl_->Depth > 0 && impl_->AnyTouch; }
void THistory::Cancel() { impl_->Cancel(); }

bool THistory::CanUndo() const { return impl_->Pos > 0; }
bool THistory::CanRedo() const { return impl_->Pos < impl_->Steps.size(); }
std::string THistory::UndoName() const { return CanUndo() ? impl_->Steps[impl_->Pos - 1].Name : std::string(); }
std::string THistory::RedoName() const { return CanRedo() ? impl_->Steps[impl_->Pos].Name : std::string(); }

bool THistory::Undo() {
  TImpl& h = *impl_;
  if (h.Depth > 0 || h.Pos == 0) return false;
  h.Swap(h.Steps[h.Pos - 1]);
  --h.Pos;
  h.Trim();
  return true;
}

bool THistory::Redo() {
  TImpl& h = *impl_;
  if (h.Depth > 0 || h.Pos >= h.Steps.size()) return false;
  h.Swap(h.Steps[h.Pos]);
  ++h.Pos;
  h.Trim();
  return true;
}

const std::shared_ptr<const TPictureMetadata>& THistory::Metadata() const { return impl_->Metadata; }

void THistory::SetMetadata(std::shared_ptr<const TPictureMetadata> metadata) {
  TImpl& h = *impl_;
  if (h.Depth > 0 && !h.Off && !h.MetadataTouched) {
    h.MetadataBefore = h.Metadata;
    h.MetadataTouched = true;
  }
  h.Metadata = std::move(metadata);
}

bool THistory::Modified() const { return impl_->CurrentId() != impl_->SavedId; }
void THistory::MarkSaved() {
  if (impl_->Depth > 0) impl_->SavedAtEnd = true;
  else impl_->SavedId = impl_->CurrentId();
}

const std::string& THistory::FileName() const { return impl_->FileName; }
void THistory::SetFileName(std::string_view name) {
  TImpl& h = *impl_;
  if (h.Depth > 0 && !h.NewDocument) {
    h.NewDocument = true;
    h.FileNameBefore = h.FileName;
  }
  h.FileName.assign(name);
}
void THistory::MarkUnsaved() { impl_->SavedId = kNeverSaved; }

void THistory::SetBudget(int64_t bytes) {
  impl_->Budget = std::max<int64_t>(bytes, 0);
  impl_->Trim();
}
int64_t THistory::Budget() const { return impl_->Budget; }
int64_t THistory::StepBytes() const { return impl_->Bytes; }
int64_t THistory::ShadowBytes() const {
  int64_t b = 0;
  for (const auto& t : impl_->Shadow) b += static_cast<int64_t>(t->capacity()) + kTileOverhead;
  return b;
}

TTileSnapshot THistory::Snapshot() const {
  const TImpl& h = *impl_;
  TTileSnapshot s;
  if (h.Off) return s;
  s.Width = h.ShadowShape.Width;
  s.Height = h.ShadowShape.Height;
  s.Format = h.ShadowShape.Format;
  s.Tiles.reserve(h.Shadow.size());
  for (const auto& t : h.Shadow) s.Tiles.emplace_back(t, t->data());
  return s;
}

int TTileSnapshot::BytesPerPixel() const { return Format == pf8bit ? 1 : Format == pf24bit ? 3 : 4; }
int TTileSnapshot::TilesX() const { return (Width + THistory::TileWidth - 1) / THistory::TileWidth; }
int TTileSnapshot::TilesY() const { return (Height + THistory::TileHeight - 1) / THistory::TileHeight; }
TRect TTileSnapshot::TileRect(int i) const { return TShape{Width, Height, Format}.TileRect(i); }
int THistory::UndoCount() const { return static_cast<int>(impl_->Pos); }
int THistory::RedoCount() const { return static_cast<int>(impl_->Steps.size() - impl_->Pos); }

int64_t HistoryBudgetOfSetting(std::string_view mib) {
  while (!mib.empty() && std::isspace(static_cast<unsigned char>(mib.front()))) mib.remove_prefix(1);
  while (!mib.empty() && std::isspace(static_cast<unsigned char>(mib.back()))) mib.remove_suffix(1);
  if (mib.empty()) return DefaultHistoryBudget;
  constexpr int64_t kMaxMiB = INT64_MAX >> 20;
  int64_t v = 0;
  for (char c : mib) {
    if (c < '0' || c > '9') return DefaultHistoryBudget;
    if (v <= kMaxMiB) v = v * 10 + (c - '0');  // past kMaxMiB only "more" matters
  }
  if (v == 0) return DefaultHistoryBudget;
  return v > kMaxMiB ? INT64_MAX : v << 20;
}

TStepScope::TStepScope(TzelDrawImage& art, std::string_view name) : art_(art) { art_.BeginStep(name); }
TStepScope::~TStepScope() { art_.EndStep(); }

}  // namespace vorbel
