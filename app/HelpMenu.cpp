// The Help menu's pages: the tools (the palette's titles and descriptions, printable), the
// keyboard shortcuts (generated from the window's actions, so the table follows them), the
// effects and About Vorbel. F1 opens the page of the window that has focus.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <functional>

#include "app/DravioU.h"
#include "app/ToolPalette.h"
#include "app/ToolTexts.h"
#include "surface/effects_table.h"
#include "toolwindows/VorbelEffectsU.h"

#ifndef VORBEL_VERSION
// Used when the build defines no version. A definition from the build must be a quoted string,
// since AboutText passes it to QStringLiteral.
#define VORBEL_VERSION "1.0"
#endif

namespace vorbel {

namespace {

QString Escaped(const QString& s) { return s.toHtmlEscaped(); }

// Goes through all tools once per family, so the page follows the order of ToolFamilies() and,
// within a family, that of ToolTexts(). A tool whose family is not in ToolFamilies() does not
// appear.
QString ToolsPage() {
  QString html = QStringLiteral("<h2>%1</h2>").arg(Escaped(QCoreApplication::translate("Help", "Tools")));
  for (const char* family : ToolFamilies()) {
    html += QStringLiteral("<h3>%1</h3><table cellspacing=0 cellpadding=2>").arg(Escaped(ToolFamily(family)));
    for (const TToolText& t : ToolTexts()) {
      // The string_view makes this a comparison of characters; two plain char pointers would be
      // compared by address.
      if (std::string_view(t.Family) != family) continue;
      // The four values go into one arg() call, which replaces them in a single pass, so a "%1"
      // inside a description is left as it is. A zero Key gives an empty cell.
      html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td><td>%3</td><td><i>%4</i></td></tr>")
                  .arg(Escaped(ToolTitle(t)), t.Key ? QString(QChar(t.Key)) : QString(), Escaped(ToolDescription(t)),
                       Escaped(QString::fromUtf8(t.Name)));
    }
    html += QStringLiteral("</table>");
  }
  return html;
}

QString EffectsPage() {
  QString html = QStringLiteral("<h2>%1</h2><table cellspacing=0 cellpadding=2>")
                     .arg(Escaped(QCoreApplication::translate("Help", "Effects")));
  // The description is looked up by the entry's Index, not by its position in the table, so
  // reordering the rows does not mix up the texts.
  for (const TEffectEntry& e : EffectsTable())
    html += QStringLiteral("<tr><td>%1</td><td><b>%2</b></td><td>%3</td></tr>")
                .arg(Escaped(QString::fromUtf8(e.Group)), Escaped(QString::fromUtf8(e.Caption)),
                     Escaped(EffectDescription(e.Index)));
  return html + QStringLiteral("</table>");
}

// The shortcuts of a menu's actions and its submenus', in menu order.
// An action whose text follows the picture (Undo and Redo name their step) gives its plain name.
QString ActionName(const QAction* a) {
  // A set "plainText" property wins over the visible text. Code that changes an action's text at
  // run time has to set it, or the table shows the momentary wording.
  const QVariant plain = a->property("plainText");
  return QString(plain.isValid() ? plain.toString() : a->text()).remove(QLatin1Char('&'));
}

// Appends to rows and calls itself for each submenu with a longer path: "File > " and a submenu
// "Export" give "File > Export > " as the prefix of the rows below it. An action that opens a
// submenu gets no row of its own.
void CollectShortcuts(const QMenu* menu, const QString& path, QList<QPair<QString, QString>>& rows) {
  for (QAction* a : menu->actions()) {
    const QString text = ActionName(a);
    if (a->menu()) {
      CollectShortcuts(a->menu(), path + text + QStringLiteral(" > "), rows);
      continue;
    }
    if (a->isSeparator() || a->shortcuts().isEmpty()) continue;
    QStringList keys;
    for (const QKeySequence& k : a->shortcuts()) keys << k.toString(QKeySequence::NativeText);
    rows.append({path + text, keys.join(QStringLiteral(", "))});
  }
}

// %1 is the program's version and %2 that of the Qt library loaded at run time, which can differ
// from the one it was built with.
QString AboutText() {
  return QCoreApplication::translate(
             "Help",
             "<h3>Vorbel %1</h3><p>A quick, playful paint program: a hundred tools, fifty-five effects, "
             "backgrounds from formulas.</p><p>Built with:</p><ul>"
             "<li>Qt %2 (LGPL 3)</li><li>oneTBB (Apache 2.0)</li><li>libjpeg-turbo (IJG, BSD 3-clause, zlib)</li>"
             "<li>libpng (libpng licence)</li><li>libwebp (BSD 3-clause)</li><li>libtiff (libtiff licence)</li>"
             "<li>giflib (MIT)</li><li>Little CMS (MIT)</li><li>LZ4 (BSD 2-clause)</li><li>zlib (zlib licence)</li>"
             "<li>Highway (Apache 2.0 or BSD 3-clause)</li><li>Exiv2 (GPL 2 or later)</li>"
             "<li>FreeType (FreeType licence) and Fontconfig (MIT)</li></ul>")
      .arg(QStringLiteral(VORBEL_VERSION), QString::fromLatin1(qVersion()));
}

}  // namespace

// Works in two passes: first the menu bar's tree, then the actions attached to the window itself.
// The order matters, because the second pass leaves out what the first has listed.
QList<QPair<QString, QString>> TDravioF::ShortcutRows() const {
  QList<QPair<QString, QString>> rows;
  for (QAction* top : menuBar()->actions())
    if (top->menu()) CollectShortcuts(top->menu(), QString(top->text()).remove(QLatin1Char('&')) + " > ", rows);
  // Keys with no menu item of their own: the window's actions.
  for (QAction* a : actions()) {
    if (a->shortcuts().isEmpty()) continue;
    bool listed = false;
    const QString text = ActionName(a);
    // Menu rows carry a path, so only the end is compared: "Edit > Undo" already covers a window
    // action named "Undo". Rows added by this loop count too, so a second window action of the
    // same name is left out.
    for (const auto& r : rows) listed = listed || r.first.endsWith(text);
    if (listed) continue;
    QStringList keys;
    for (const QKeySequence& k : a->shortcuts()) keys << k.toString(QKeySequence::NativeText);
    rows.append({text, keys.join(QStringLiteral(", "))});
  }
  return rows;
}

// Takes "focus", "about", "shortcuts" or "effects"; any other value shows the tools page. "focus"
// is first turned into one of the real page names, so the code below handles only those.
void TDravioF::ShowHelp(const QString& which) {
  QString page = which;
  if (page == QLatin1String("focus")) {
    // The page of the window that has focus.
    QWidget* w = QApplication::activeWindow();
    // Built() is asked before get(), so the effects window is not fetched merely to compare it.
    // With no active window the pointer is null and the tools page is chosen.
    page = (EffectsWindow.Built() && w == EffectsWindow.get()) ? QStringLiteral("effects") : QStringLiteral("tools");
  }
  if (page == QLatin1String("about")) {
    QMessageBox::about(this, tr("About Vorbel"), AboutText());
    return;
  }
  QString html, title;
  if (page == QLatin1String("shortcuts")) {
    title = tr("Keyboard Shortcuts");
    html = QStringLiteral("<h2>%1</h2><table cellspacing=0 cellpadding=2>").arg(Escaped(title));
    for (const auto& [action, keys] : ShortcutRows())
      html += QStringLiteral("<tr><td>%1</td><td><b>%2</b></td></tr>").arg(Escaped(action), Escaped(keys));
    // Added by hand, since ShortcutRows reads only actions and this key is not among the rows it
    // is relied on to supply. The same string closes the table.
    html += QStringLiteral("<tr><td>%1</td><td><b>Space</b></td></tr></table>")
                .arg(Escaped(tr("Pan (hold while dragging)")));
  } else if (page == QLatin1String("effects")) {
    title = tr("Effects");
    html = EffectsPage();
  } else {
    title = tr("Tools");
    html = ToolsPage();
  }
  // One dialog serves all the pages. It is found again by its object name, so that name and
  // "HelpText" must match the ones set below.
  auto* dlg = findChild<QDialog*>(QStringLiteral("HelpPage"));
  if (!dlg) {
    dlg = new QDialog(this);
    dlg->setObjectName("HelpPage");
    dlg->resize(640, 600);
    auto* v = new QVBoxLayout(dlg);
    auto* text = new QTextBrowser(dlg);
    text->setObjectName("HelpText");
    v->addWidget(text);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Close, dlg);
    QPushButton* print = box->addButton(tr("&Print..."), QDialogButtonBox::ActionRole);
    // Prints whatever the browser holds at the time of the click, so the button needs no change
    // when the page does. With dlg as the context object, the connection ends when the dialog is
    // destroyed.
    connect(print, &QPushButton::clicked, dlg, [dlg, text] {
      QPrinter printer;
      QPrintDialog ask(&printer, dlg);
      if (ask.exec() == QDialog::Accepted) text->document()->print(&printer);
    });
    // Close has the reject role, hence this signal. Hiding keeps the dialog alive, with its size,
    // for the next call.
    connect(box, &QDialogButtonBox::rejected, dlg, &QDialog::hide);
    v->addWidget(box);
  }
  // Title and text are set on every call, outside the block above, because a reused dialog still
  // holds the previous page.
  dlg->setWindowTitle(tr("Vorbel Help — %1").arg(title));
  dlg->findChild<QTextBrowser*>("HelpText")->setHtml(html);
  dlg->show();
  dlg->raise();
}

}  // namespace vorbel
