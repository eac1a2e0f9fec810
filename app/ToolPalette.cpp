/*
 * Builds the dock that shows one button for each tool, grouped by family, and keeps their
 * thumbnails and tooltips in step with the current drawing settings. The constructor makes only an
 * empty inner widget; its first paint, or a call that needs the buttons, leads to EnsureBuilt, and
 * what was set before then waits in filter_ and active_. RefreshThumbnails starts a batch on the
 * renderer, whose results come back on the window's thread through ThumbnailReady and end in
 * BatchDone, which keeps whole sets in cache_. Thumbnails and tips are stored by tool name, while
 * batches count by position in ToolTexts(), so that order must stay fixed.
 */
#include "app/ToolPalette.h"

#include <QBuffer>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ToolTexts.h"

namespace vorbel {

namespace {
constexpr int kColumns = 3;
constexpr int kIcon = 48;
constexpr int kButtonWidth = 88;
// The widest title line a button shows whole: its width less the style's frame.
constexpr int kTitleRoom = kButtonWidth - 4;

// Tells of its first paint: the palette's contents are made then.
class TFirstPaint : public QWidget {
 public:
  using QWidget::QWidget;
  std::function<void()> onFirstPaint;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!onFirstPaint) return;
    // Taken out before the call, so it runs once even if the callback causes another paint. A
    // moved-from function has no certain state, hence the explicit null.
    auto f = std::move(onFirstPaint);
    onFirstPaint = nullptr;
    f();
  }
};

// The thumbnail with the tool's key in its top-left corner.
QPixmap Decorated(const QImage& img, char key) {
  QPixmap pm = QPixmap::fromImage(img);
  if (!key) return pm;
  QPainter p(&pm);
  QFont f = p.font();
  f.setBold(true);
  // The mark scales with the thumbnail: at 64 pixels high the letter is 16 pixels and its box 20
  // by 20.
  f.setPixelSize(img.height() / 4);
  p.setFont(f);
  const QRect box(1, 1, img.height() / 4 + 4, img.height() / 4 + 4);
  p.fillRect(box, QColor(40, 40, 40, 200));
  p.setPen(Qt::white);
  p.drawText(box, Qt::AlignCenter, QString(QChar(key)));
  return pm;
}
// The title on one line when it fits the button, else on two, broken at the space or hyphen
// that leaves the shorter longest line: a title is never cut short.
QString FittedTitle(const QString& title, const QFontMetrics& fm) {
  if (fm.horizontalAdvance(title) <= kTitleRoom) return title;
  QString best = title;
  int widest = fm.horizontalAdvance(title);
  // The bounds leave at least one character on either side of the break. A title without a space
  // or hyphen stays on one line, however wide.
  for (int i = 1; i + 1 < title.size(); ++i) {
    if (title[i] != QLatin1Char(' ') && title[i] != QLatin1Char('-')) continue;
    // A hyphen stays at the end of the first line, while a space is dropped.
    const QString first = title.left(title[i] == QLatin1Char('-') ? i + 1 : i), second = title.mid(i + 1);
    const int w = std::max(fm.horizontalAdvance(first), fm.horizontalAdvance(second));
    // Strictly less, so of two equally good breaks the earlier one wins.
    if (w < widest) {
      widest = w;
      best = first + QLatin1Char('\n') + second;
    }
  }
  return best;
}
}  // namespace

QString ToolTipHtml(const TToolText& t, const QImage& thumb) {
  QString html = QStringLiteral("<b>%1</b>").arg(ToolTitle(t).toHtmlEscaped());
  if (t.Key) html += QStringLiteral(" &nbsp;(%1)").arg(QChar(t.Key));
  html += QStringLiteral("<br>%1").arg(ToolDescription(t).toHtmlEscaped());
  html += QStringLiteral("<br><i>%1</i>").arg(QString::fromUtf8(t.Name).toHtmlEscaped());
  if (!thumb.isNull()) {
    // The picture is embedded in the HTML as base64 PNG, so the tooltip needs no file or resource
    // to load it from.
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    thumb.save(&buf, "PNG");
    html += QStringLiteral("<br><img src=\"data:image/png;base64,%1\">").arg(QString::fromLatin1(png.toBase64()));
  }
  return html;
}

TToolPalette::TToolPalette(QWidget* parent) : QDockWidget(tr("Tool Palette"), parent) {
  setObjectName("ToolPalette");
  // Everything inside comes right after the first frame that shows the palette (or at first
  // use), so that the program's start waits for none of it.
  auto* outer = new TFirstPaint(this);
  outer->onFirstPaint = [this] {
    // Put off to the next turn of the event loop, so that no child widgets are made inside a paint
    // event.
    QTimer::singleShot(0, this, [this] {
      EnsureBuilt();
      RefreshThumbnails();
    });
  };
  outer_ = outer;
  setWidget(outer);
  connect(&renderer_, &TThumbnailRenderer::Ready, this, [this](int kind, int index, const QImage& img) {
    if (kind == TThumbnailRenderer::Tools) ThumbnailReady(index, img);
  });
  connect(&renderer_, &TThumbnailRenderer::Done, this, [this](int kind) {
    if (kind == TThumbnailRenderer::Tools) BatchDone();
  });
  // Three columns of 90 pixels and 36 for margins and the scroll bar: 306 pixels.
  setMinimumWidth(kColumns * (kButtonWidth + 2) + 36);
}

void TToolPalette::EnsureBuilt() {
  if (built_) return;
  built_ = true;
  auto* v = new QVBoxLayout(outer_);
  v->setContentsMargins(4, 4, 4, 4);
  Search = new QLineEdit(outer_);
  Search->setObjectName("ToolSearch");
  Search->setPlaceholderText(tr("Search tools"));
  Search->setClearButtonEnabled(true);
  // Set before textChanged is connected: Filter would otherwise run now, with built_ already true
  // but no buttons to look up. The kept filter is applied at the end instead.
  Search->setText(filter_);
  v->addWidget(Search);
  auto* scroll = new QScrollArea(outer_);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  body_ = new QWidget(scroll);
  column_ = new QVBoxLayout(body_);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(2);
  column_->addStretch(1);
  scroll->setWidget(body_);
  v->addWidget(scroll, 1);
  Search->show();
  scroll->show();
  connect(Search, &QLineEdit::textChanged, this, [this](const QString& s) { Filter(s); });
  // Counts insert positions ahead of the stretch, which thus stays last and pushes the families
  // up: the first family takes 0 and 1, the second 2 and 3.
  int at = 0;
  for (const char* family : ToolFamilies()) {
    TFamilyBox f;
    f.Title = new QLabel(QStringLiteral("<b>%1</b>").arg(ToolFamily(family).toHtmlEscaped()), body_);
    f.Box = new QWidget(body_);
    f.Grid = new QGridLayout(f.Box);
    f.Grid->setContentsMargins(0, 0, 0, 4);
    f.Grid->setSpacing(1);
    column_->insertWidget(at++, f.Title);
    column_->insertWidget(at++, f.Box);
    families_.push_back(f);
  }
  // Until its thumbnail comes, a tool shows a blank one (with its key).
  QImage blank(ToolThumbSide, ToolThumbSide, QImage::Format_RGB32);
  blank.fill(QColor(232, 232, 232));
  const QIcon blankIcon(QPixmap::fromImage(blank));
  for (const TToolText& t : ToolTexts()) {
    // families_ was filled in the order of ToolFamilies(), so an index found in one holds for the
    // other. Each tool's family has to be in that list.
    size_t fi = 0;
    while (fi < families_.size() && std::string_view(ToolFamilies()[fi]) != t.Family) ++fi;
    auto* b = new QToolButton(families_[fi].Box);
    b->setObjectName(QStringLiteral("tool_%1").arg(t.Name));
    b->setAutoRaise(true);
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(kIcon, kIcon));
    b->setFixedWidth(kButtonWidth);
    b->setText(FittedTitle(ToolTitle(t), b->fontMetrics()));
    b->setToolTip(ToolTipHtml(t, QImage()));
    const QImage thumb = thumbs_.value(QString::fromUtf8(t.Name));
    if (!thumb.isNull()) {
      b->setIcon(QIcon(Decorated(thumb, t.Key)));
      b->setToolTip(tips_.value(QString::fromUtf8(t.Name)));
    } else b->setIcon(t.Key ? QIcon(Decorated(blank, t.Key)) : blankIcon);
    // ShowActive may have been called before there were buttons; active_ kept its choice.
    b->setChecked(t.Name == active_);
    // Made after the palette was shown: a child shows only when told.
    b->show();
    const std::string name = t.Name;
    connect(b, &QToolButton::clicked, this, [this, name] {
      if (onPick) onPick(name);
    });
    families_[fi].Buttons.push_back(b);
    buttons_.insert(QString::fromUtf8(t.Name), b);
  }
  // Until here the buttons only have a parent; this gives them their grid cells.
  Relayout();
  if (!filter_.isEmpty()) Filter(filter_);
}

QLineEdit* TToolPalette::SearchBox() {
  EnsureBuilt();
  return Search;
}

// Does not build the palette: without a rendered thumbnail the tip is text only, and an unknown
// name gives an empty string.
QString TToolPalette::ToolTip(const std::string& name) const {
  const QString key = QString::fromStdString(name);
  if (tips_.contains(key)) return tips_.value(key);
  const TToolText* t = FindToolText(name);
  return t ? ToolTipHtml(*t, QImage()) : QString();
}

// Null for a name that is not in the tool table.
QToolButton* TToolPalette::Button(const std::string& name) {
  EnsureBuilt();
  return buttons_.value(QString::fromStdString(name));
}

void TToolPalette::Relayout() {
  for (TFamilyBox& f : families_) {
    for (QToolButton* b : f.Buttons) f.Grid->removeWidget(b);
    int n = 0;
    // Visible buttons close up without gaps: with three columns the fifth one (n = 4) lands in row
    // 1, column 1. The test is isHidden, the button's own flag, because isVisible is also false
    // while the family box or the palette is hidden, and a family once filtered away would then
    // never return.
    for (QToolButton* b : f.Buttons)
      if (!b->isHidden()) {
        // A two-line title makes its row taller: the thumbnails keep one line.
        f.Grid->addWidget(b, n / kColumns, n % kColumns, Qt::AlignTop);
        ++n;
      }
    f.Title->setVisible(n > 0);
    f.Box->setVisible(n > 0);
  }
}

void TToolPalette::Filter(const QString& words) {
  filter_ = words;
  if (!built_) return;
  const QStringList w = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (const TToolText& t : ToolTexts()) {
    // The texts go in with a single arg call, so a percent sign in one of them is not taken for a
    // placeholder.
    const QString hay = QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(QString::fromUtf8(t.Name), ToolTitle(t), ToolDescription(t), ToolFamily(t.Family),
                                 QString::fromUtf8(t.Title));
    // Each word must occur somewhere in the joined texts, in any order and in any of the fields.
    // With no words the match stays true and every tool shows.
    bool match = true;
    for (const QString& word : w) match = match && hay.contains(word, Qt::CaseInsensitive);
    buttons_.value(QString::fromUtf8(t.Name))->setHidden(!match);
  }
  Relayout();
}

int TToolPalette::VisibleCount() {
  EnsureBuilt();
  int n = 0;
  for (QToolButton* b : buttons_) n += b->isHidden() ? 0 : 1;
  return n;
}

void TToolPalette::ShowActive(const std::string& shape) {
  active_ = shape;
  // Sets every button, not just the old and new one, because a click toggles a checkable button by
  // itself.
  for (auto it = buttons_.begin(); it != buttons_.end(); ++it) it.value()->setChecked(it.key().toStdString() == shape);
}

void TToolPalette::FloatAfterFirstFrame(QWidget* window, const std::function<QRect()>& place) {
  // Read before the palette is hidden, to remember whether it should come back.
  wanted_ = !isHidden();
  awaited_ = window;
  place_ = place;
  // The base class is called directly: with awaited_ set, the override would record this hiding as
  // the wanted state.
  QDockWidget::setVisible(false);
  window->installEventFilter(this);
}

void TToolPalette::setVisible(bool visible) {
  // While the first frame is awaited, show and hide requests are only remembered; the last one
  // decides what happens after it.
  if (awaited_) {
    wanted_ = visible;
    visible = false;
  }
  QDockWidget::setVisible(visible);
}

bool TToolPalette::eventFilter(QObject* o, QEvent* e) {
  if (o == awaited_ && e->type() == QEvent::Paint) {
    // The filter sees the event before the window paints, so the rest waits for the next turn.
    // Removing it here lets only the first paint count.
    awaited_->removeEventFilter(this);
    QTimer::singleShot(0, this, [this] {
      if (!awaited_) return;
      // Cleared before show(), which would otherwise be held back by setVisible. Until this point
      // awaited_ stays set, so that requests between the paint and the timer are still recorded.
      awaited_ = nullptr;
      if (!wanted_) return;
      const QRect at = place_();
      // Floating comes first, since a docked widget's geometry is set by the main window's layout.
      setFloating(true);
      setGeometry(at);
      show();
    });
  }
  return QDockWidget::eventFilter(o, e);
}

void TToolPalette::showEvent(QShowEvent* e) {
  QDockWidget::showEvent(e);
  // Shown again later: the thumbnails of the settings of now. (The first time they start
  // after the first frame, with the buttons.)
  if (built_) QTimer::singleShot(0, this, [this] { RefreshThumbnails(); });
}

void TToolPalette::RefreshThumbnails() {
  if (!isVisible() || !built_) return;
  const TThumbSettings s = settings ? settings() : TThumbSettings{};
  // rendered_ is needed because the first settings may equal the default renderedFor_. As that is
  // stored at the start of a batch, asking again with the same settings does not restart one under
  // way.
  if (rendered_ && s == renderedFor_) return;
  rendered_ = true;
  renderedFor_ = s;
  // Can restart at zero because Start supersedes the running batch and the renderer drops its late
  // results, so they are not counted here.
  arrived_ = 0;
  const int n = static_cast<int>(ToolTexts().size());
  // Settings seen lately come from the cache, through the same queue (a few per turn).
  for (const auto& [kept, images] : cache_)
    if (kept == s) {
      // The job holds its own copy of the list, as it runs on the pool while cache_ may change
      // here. QImage shares its pixels, so the copy is cheap.
      renderer_.Start(TThumbnailRenderer::Tools, n,
                      [images = images](int i) { return images[static_cast<size_t>(i)]; });
      return;
    }
  // Runs on pool threads, hence the settings captured by value: renderedFor_ may change meanwhile.
  // Rendered leaves out sets served from the cache.
  renderer_.Start(TThumbnailRenderer::Tools, n, [this, s](int i) {
    ++Rendered;
    return RenderToolThumbnail(ToolTexts()[static_cast<size_t>(i)].Name, s);
  });
}

void TToolPalette::BatchDone() {
  // The finished set joins the cache, newest first (a batch that lost an item does not).
  if (arrived_ != static_cast<int>(ToolTexts().size())) return;
  std::vector<QImage> images;
  for (const TToolText& t : ToolTexts()) {
    images.push_back(thumbs_.value(QString::fromUtf8(t.Name)));
    if (images.back().isNull()) return;
  }
  // A set that came from the cache passes here too and moves to the front, so the set dropped
  // beyond kCachedSettings is the one used longest ago.
  cache_.erase(std::remove_if(cache_.begin(), cache_.end(), [&](const auto& e) { return e.first == renderedFor_; }),
               cache_.end());
  cache_.insert(cache_.begin(), {renderedFor_, std::move(images)});
  if (cache_.size() > kCachedSettings) cache_.resize(kCachedSettings);
}

void TToolPalette::ThumbnailReady(int index, const QImage& img) {
  const TToolText& t = ToolTexts()[static_cast<size_t>(index)];
  const QString name = QString::fromUtf8(t.Name);
  // Stored without the key mark, which is drawn only on the button's icon. The previous settings'
  // image stays in place until this one replaces it.
  thumbs_.insert(name, img);
  ++arrived_;
  // One encoding of the thumbnail for every tooltip that shows it.
  tips_.insert(name, ToolTipHtml(t, img));
  if (QToolButton* b = buttons_.value(name)) {
    b->setIcon(QIcon(Decorated(img, t.Key)));
    b->setToolTip(tips_.value(name));
  }
  if (onThumbnail) onThumbnail(t.Name);
}

}  // namespace vorbel
