/*
 * Chooses the host that answers the engine: the thread's own first, then the installed one, then a
 * headless fallback. The headless host's InputQuery and ChooseFile draw on one queue, so answers
 * must be queued in the order both are called.
 */
#include "platform/host.h"

#include "platform/bitmap.h"

namespace vorbel {

namespace {
THost* gHost = nullptr;
thread_local THost* tHost = nullptr;
}  // namespace

THost& Host() {
  if (tHost) return *tHost;
  static THeadlessHost fallback;
  return gHost ? *gHost : fallback;
}

// A null host here lets the thread fall through to the installed one until the scope ends.
THostScope::THostScope(THost* host) : Previous(tHost) { tHost = host; }
THostScope::~THostScope() { tHost = Previous; }

void SetHost(THost* host) { gHost = host; }

// Defined here, where TBitmap is complete, because the clipboard's unique_ptr must be able to
// delete it.
THeadlessHost::THeadlessHost() = default;
THeadlessHost::~THeadlessHost() = default;

void THeadlessHost::ShowMessage(const std::string& text) { messages.push_back(text); }

bool THeadlessHost::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  std::optional<std::string> a;
  if (!answers.empty()) {
    a = answers.front();
    answers.pop_front();
  }
  // Recorded before the Cancel return, so cancelled prompts are logged too, with no answer.
  prompts.push_back(Prompt{caption, prompt, a});
  if (!a) return false;
  value = *a;
  return true;
}

void THeadlessHost::ShowError(const std::string& text) { errors.push_back(text); }

bool THeadlessHost::ClipboardHasBitmap() { return clipboard != nullptr; }

bool THeadlessHost::ClipboardGetBitmap(TBitmap& dest) {
  if (!clipboard) return false;
  dest.Assign(*clipboard);
  return true;
}

void THeadlessHost::MoveCursorTo(TPoint p) { cursorMoves.push_back(p); }

bool THeadlessHost::ChooseFile(TFileDialog, std::string& path) {
  if (answers.empty()) return false;
  std::optional<std::string> a = answers.front();
  answers.pop_front();
  if (!a) return false;
  path = *a;
  return true;
}

void THeadlessHost::ShowToolWindow(TToolWindow which) { shownWindows.push_back(which); }

}  // namespace vorbel
