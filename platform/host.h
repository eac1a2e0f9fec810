// What the engine needs of the outside world. The Qt app implements it with real windows;
// tests and vorbel-script use THeadlessHost, which answers from a queue and records output.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace vorbel {

class TBitmap;

enum class TToolWindow { Effects, Preview, Backgrounds };

// The file dialogs of the program.
enum class TFileDialog { OpenPicture, SavePicture, SaveJpeg };

// A long computation: what it is for, and how many pixels it goes over (its cost's measure).
// Previews and the JPEG window's step only show their result; Picture work ends in a change
// of the picture.
enum class TWorkKind { Preview, Jpeg, Picture };
struct TWork {
  TWorkKind Kind;
  int64_t Pixels;
  // The work draws on the picture itself (Picture work only): nothing may read the picture
  // meanwhile, so the view keeps showing it as it was until the work ends.
  bool OnPicture = false;
};

class THost {
 public:
  virtual ~THost() = default;
  // The message box.
  virtual void ShowMessage(const std::string& text) = 0;
  // The input box: true with the answer in value on OK, false on Cancel (value unchanged).
  virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) = 0;
  // The input box returning the default on Cancel.
  std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& def) {
    std::string v = def;
    return InputQuery(caption, prompt, v) ? v : def;
  }
  // The standard error box.
  virtual void ShowError(const std::string& text) = 0;
  virtual bool ClipboardHasBitmap() = 0;
  // Copies the clipboard picture into dest; false when there is none.
  virtual bool ClipboardGetBitmap(TBitmap& dest) = 0;
  // Moves the mouse cursor to a point of the picture.
  virtual void MoveCursorTo(TPoint picturePoint) = 0;
  // Milliseconds, 32 bits, wrapping.
  virtual uint32_t GetTickCount() = 0;
  // Shows one of the surface's tool windows.
  virtual void ShowToolWindow(TToolWindow which) {}
  // The part of a preview of w x h pixels that the preview window shows (at 1:1), when it shows
  // one of that size; false otherwise. An effect that can compute a part of its result puts
  // that part on screen first (ShowPreviewPart), then computes the whole.
  virtual bool PreviewShownPart(int w, int h, TRect& part) { return false; }
  // Puts finished pixels of the next preview on screen at (x, y) of the preview shown; the
  // preview itself (what Use draws) changes only when the whole is done.
  virtual void ShowPreviewPart(const TBitmap& part, int x, int y) {}
  // Asks for a file name; false when the user cancels. A path given starts the dialog at that
  // file (Save As starts from the picture's own name and folder).
  virtual bool ChooseFile(TFileDialog kind, std::string& path) { return false; }
  // Asks the quality a JPEG (webp false) or WebP picture is saved at, 1..100, and for WebP
  // whether without loss. quality and lossless come in as the last answer and go out as the new
  // one; false when the user cancels. This default answers at once with what came in.
  virtual bool ChooseSaveQuality(bool webp, const TBitmap& picture, int& quality, bool& lossless) { return true; }
  // Runs work, a computation on bitmaps its caller owns (not the picture itself, unless
  // OnPicture), and returns when it has finished. The program runs long work off the window's thread while
  // the windows keep answering; this default runs it here. Throws ECancelled when the work
  // was cancelled: the caller then writes nothing.
  virtual void Compute(const TWork& what, const std::function<void()>& work) { work(); }
  // Whether Compute may be cancelled for such work (callers that must undo their own earlier
  // steps then keep what they need).
  virtual bool MayCancel(const TWork& what) { return false; }
};

// The host in use; a THeadlessHost until the program installs its own.
THost& Host();
// Installs a host (not owned); nullptr restores the headless default.
void SetHost(THost* host);

// Makes `host` the host of this thread alone until the scope ends (then the previous one
// again): work rendered off the window's thread for its own use (thumbnails) answers its
// questions itself instead of reaching the program's windows.
class THostScope {
 public:
  explicit THostScope(THost* host);
  ~THostScope();
  THostScope(const THostScope&) = delete;
  THostScope& operator=(const THostScope&) = delete;

 private:
  THost* Previous;
};

class THeadlessHost : public THost {
 public:
  THeadlessHost();
  ~THeadlessHost() override;

  void ShowMessage(const std::string& text) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
  void ShowError(const std::string& text) override;
  bool ClipboardHasBitmap() override;
  bool ClipboardGetBitmap(TBitmap& dest) override;
  void MoveCursorTo(TPoint p) override;
  uint32_t GetTickCount() override { return tick; }
  void ShowToolWindow(TToolWindow which) override;
  // File dialogs take the next scripted answer as the chosen name.
  bool ChooseFile(TFileDialog kind, std::string& path) override;

  // Scripted answers, oldest first; nullopt means Cancel. An empty queue answers Cancel.
  std::deque<std::optional<std::string>> answers;
  // What was shown, in order.
  std::vector<std::string> messages;
  std::vector<std::string> errors;
  struct Prompt {
    std::string caption, prompt;
    std::optional<std::string> answer;
  };
  std::vector<Prompt> prompts;
  std::vector<TPoint> cursorMoves;
  std::vector<TToolWindow> shownWindows;
  uint32_t tick = 0;
  // The clipboard picture; null when empty.
  std::unique_ptr<TBitmap> clipboard;
};

}  // namespace vorbel
