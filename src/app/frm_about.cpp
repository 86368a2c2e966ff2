/*
 * Builds the modal About dialog in code: the program icon beside a bold title line and one line of
 * text, with an OK button that accepts the dialog. The title text is filled in by Form_Load, which
 * the constructor calls last.
 */
#include "app/frm_about.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/about.h"
#include "app/icons.h"

namespace trackwise::app {

frmAbout::frmAbout(QWidget* owner) : QDialog(owner) {
  setObjectName("frmAbout");
  setWindowTitle(" About Trackwise");
  setModal(true);
  // Closing does not delete the dialog, so whoever created it decides its lifetime.
  setAttribute(Qt::WA_DeleteOnClose, false);

  picIcon = new QLabel(this);
  picIcon->setObjectName("picIcon");
  picIcon->setAccessibleName("Trackwise icon");
  picIcon->setPixmap(AppIcon().pixmap(32, 32));

  lblTitle = new QLabel(this);
  lblTitle->setObjectName("lblTitle");
  QFont titleFont = lblTitle->font();
  titleFont.setBold(true);
  lblTitle->setFont(titleFont);

  lblDescription = new QLabel("Comments and suggestions are welcome: tell us how Trackwise works for you.", this);
  lblDescription->setObjectName("lblDescription");

  cmdOK = new QPushButton("OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setAccessibleName("OK");
  cmdOK->setDefault(true);
  connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);

  auto* layout = new QGridLayout(this);
  // The icon spans the title and description rows in column 0; OK sits alone in row 2, aligned
  // right.
  layout->addWidget(picIcon, 0, 0, 2, 1, Qt::AlignTop);
  layout->addWidget(lblTitle, 0, 1);
  layout->addWidget(lblDescription, 1, 1);
  layout->addWidget(cmdOK, 2, 1, Qt::AlignRight);
  // The dialog takes the layout's preferred size and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  Form_Load();
}

void frmAbout::Form_Load() { lblTitle->setText(QString::fromStdString(AboutTitle())); }

void frmAbout::cmdOK_Click() { accept(); }

}  // namespace trackwise::app
