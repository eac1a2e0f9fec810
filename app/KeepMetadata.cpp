/*
 * Adds a check box to a file dialog's own grid and stores each toggle at once, even if the dialog
 * is then cancelled.
 */
#include "app/KeepMetadata.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>

#include "app/Preferences.h"

namespace vorbel {

void AddKeepMetadataBox(QFileDialog& dialog) {
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  // Without a grid layout to extend, the dialog is left unchanged.
  if (!grid) return;
  auto* box = new QCheckBox("Keep metadata");
  box->setObjectName("keepMetadata");
  box->setToolTip("Write the camera, date, place and rights of the opened file into the saved one");
  box->setChecked(prefs::KeepMetadata());
  QObject::connect(box, &QCheckBox::toggled, [](bool on) { prefs::SetKeepMetadata(on); });
  // Rows count from 0, so rowCount() is the first free row.
  grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace vorbel
