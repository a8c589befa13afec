/*
 * Lists one row per extension in the format table, each with a check box for whether folders show
 * that type. A changed box goes through WriteChange, while the button and a double-click hand the
 * page's own options_ and ser_ to EditDefaultOptions. Rows of the same format therefore edit the
 * same defaults. The signals are connected after the list is filled, so filling it records no
 * change.
 */
#include "viewer/files/file_format_page.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "viewer/files/format_options.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/widgets/pending_changes.h"

namespace skylarq {
namespace {

enum Column { kExtension, kName, kDescription, kShown };

// The list has no current row at times; a null row then gives Unknown, which has no form, so the
// button is disabled.
FileFormat FormatOf(const QTreeWidgetItem* row) {
  return row ? FormatOfName(row->text(kExtension)) : FileFormat::Unknown;
}

QTreeWidget* MakeList() {
  auto* list = new QTreeWidget;
  list->setHeaderLabels({Tr("ids_filefmtcol0"), Tr("ids_format"), Tr("ids_filefmtcol2"), Tr("ids_browse")});
  list->setRootIsDecorated(false);
  list->header()->setStretchLastSection(false);
  list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  list->header()->setSectionResizeMode(kDescription, QHeaderView::Stretch);
  for (const FormatInfo& info : FileFormatTable()) {
    for (const QString& extension : info.extensions) {
      auto* row = new QTreeWidgetItem(list, {extension, info.name, Tr(info.description)});
      row->setCheckState(kShown, IsExtensionEnabled(extension) ? Qt::Checked : Qt::Unchecked);
    }
  }
  return list;
}

}  // namespace

FileFormatPage::FileFormatPage(QWidget* parent) : QWidget(parent) {
  QTreeWidget* list = MakeList();
  auto* options = new QPushButton(Tr("ids_formatoptions"));
  options->setAutoDefault(false);
  options->setEnabled(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list);
  layout->addWidget(options, 0, Qt::AlignRight);

  connect(list, &QTreeWidget::itemChanged, this, [this](const QTreeWidgetItem* row) {
    const QString extension = row->text(kExtension);
    const bool shown = row->checkState(kShown) == Qt::Checked;
    // Ticking a box and unticking it again brings back the stored state, which the third argument
    // reports.
    WriteChange(*this, row, shown == IsExtensionEnabled(extension),
                [extension, shown] { EnableExtension(extension, shown); });
  });
  connect(list, &QTreeWidget::currentItemChanged, this,
          [options](const QTreeWidgetItem* row) { options->setEnabled(HasFormatOptions(FormatOf(row))); });
  connect(list, &QTreeWidget::itemDoubleClicked, this, [this](const QTreeWidgetItem* row, int column) {
    // A double-click in the check box column opens nothing, so quick toggling is not interrupted.
    // Formats without a form are turned away further down, in Edit.
    if (column != kShown) EditDefaultOptions(this, FormatOf(row), options_, ser_);
  });
  connect(options, &QPushButton::clicked, this,
          [this, list] { EditDefaultOptions(this, FormatOf(list->currentItem()), options_, ser_); });
}

}  // namespace skylarq
