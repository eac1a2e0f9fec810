// What the engine needs of the outside world. The Qt app implements it with real windows;
// tests and vorbel-script use THeadlessHost, which answers from a queue and records output.
#pragma once
#include <cstdint>
#include <deque>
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
  // Asks for a file name; false when the user cancels.
  virtual bool ChooseFile(TFileDialog kind, std::string& path) { return false; }
};

// The host in use; a THeadlessHost until the program installs its own.
THost& Host();
// Installs a host (not owned); nullptr restores the headless default.
void SetHost(THost* host);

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
