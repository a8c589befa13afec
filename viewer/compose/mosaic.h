#pragma once

#include <QDialog>
#include <QFont>
#include <QList>
#include <QRect>
#include <QSize>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "viewer/compose/picture_choice.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPageLayout;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace skylarq {

class Shell;

/// The page of "Default Size", in pixels.
inline constexpr QSize kMosaicDefaultPage{1024, 1280};

/// How pictures are laid out on mosaic pages. It lasts for the program's run; each use of the dialog starts again
/// with Auto and one cell.
struct MosaicLayout {
  QSize page = kMosaicDefaultPage;
  bool automatic = true;  ///< one page, with a grid that the number of pictures decides
  int columns = 1;
  int rows = 1;
  int columnSpacing = 10;
  int rowSpacing = 10;
  QString title = QStringLiteral("Title");
  QString footer;
  /// None: the system's font, 16 pixels high. Each use of the dialog starts with it.
  std::optional<QFont> font;
};

/// The paper that the dialog starts with, in thousandths of an inch: A4.
inline constexpr QSize kMosaicPaper{8267, 11692};

/// The paper of a page set-up in whole thousandths of an inch, cut down as the paper is given: A4 is 8267 x 11692.
QSize PaperThousandths(const QPageLayout& layout);
/// The page for paper of `paper` thousandths of an inch at the printer's dots per inch, a quarter of it on each side
/// with `quarter`.
QSize PaperPage(QSize paper, QSize dotsPerInch, bool quarter);
/// The page after "Use 1/4 Size" is switched: four times as large on each side when it was on (`wasQuarter`), else a
/// quarter as large.
QSize QuarterToggled(QSize page, bool wasQuarter);

/// The longest title or footer.
inline constexpr int kMosaicTextLimit = 259;
/// The most rows or columns.
inline constexpr int kMosaicGridLimit = 100000;

struct MosaicGrid {
  int columns = 1;
  int rows = 1;
  bool operator==(const MosaicGrid&) const = default;
};
/// The grid that fits `count` pictures on one page: a column more than the square root, and the rows they need.
MosaicGrid AutoGrid(int count);

/// The cells of each page, row by row, left to right; the last page may have fewer cells than the grid. Nothing when
/// the layout cannot hold a picture: a grid too large for the page leaves cells of no size.
std::optional<std::vector<std::vector<QRect>>> LayoutMosaic(const MosaicLayout& layout, int count, int titleHeight);

/// Where a picture of `size` goes in `area`: as large as it fits with its proportions kept, centred on the other axis.
QRect FitInto(QSize size, const QRect& area);

/// The pages as 24-bit pictures: a title at the top, each picture in its cell with its name below, the page number at
/// the bottom right and the footer at the bottom centre. A text that says what is wrong when the layout does not work.
struct MosaicPages {
  std::vector<ImageDib> pages;
  QString failure;
};
MosaicPages RenderMosaic(const MosaicLayout& layout, const QList<OpenPicture>& pictures);

/// Makes the pages of the chosen pictures and opens them; false when that failed and the dialog stays open.
using MosaicRender = std::function<bool(const MosaicLayout& layout, const QList<OpenPicture>& pictures)>;

/// Chooses the pictures on one page of a sheet and the page layout on the other. The page size is the printer's paper,
/// or a quarter of it, or typed in; each use starts with a quarter of the printer's paper, showing the page kept from
/// the last use. Apply makes the pages and keeps the dialog open; it is enabled after a change while pictures are
/// chosen, and OK makes the pages only when Apply would.
class MosaicDialog : public QDialog {
  Q_OBJECT

 public:
  MosaicDialog(QList<OpenPicture> pictures, const MosaicLayout& layout, MosaicRender render, QWidget* parent);
  MosaicLayout Layout() const;
  QList<OpenPicture> Chosen() const { return list_->Chosen(); }

  /// What the page set-up gave: paper of `paper` thousandths of an inch on a printer of `dotsPerInch`.
  void TakePaper(QSize paper, QSize dotsPerInch);
  void TakeFont(const QFont& font);

 public slots:
  void accept() override;

 private:
  /// Makes the pages when anything changed since they were last made and pictures are chosen.
  bool Apply();
  void Changed();
  void ChooseFont();
  void ChangePaper();
  void ShowPage(QSize page);
  void UseSize(bool printer);

  PictureChoiceList* list_;
  QLineEdit* title_;
  QLineEdit* footer_;
  QCheckBox* automatic_;
  QSpinBox* columns_;
  QSpinBox* rows_;
  QSpinBox* columnSpacing_;
  QSpinBox* rowSpacing_;
  QSpinBox* width_;
  QSpinBox* height_;
  /// Each number box's objection to what the user typed, asked before the pages are made.
  std::vector<std::pair<QSpinBox*, std::function<QString()>>> objections_;
  QLabel* fontLabel_;
  QRadioButton* defaultSize_;
  QRadioButton* printerSize_;
  QPushButton* change_;
  QLabel* paperLabel_;
  QCheckBox* quarter_;
  QSize base_;  ///< the page that the paper gave, or the one kept
  QSize paper_;
  std::optional<QFont> font_;
  MosaicRender render_;
  QPushButton* apply_ = nullptr;
  bool needsApply_ = false;
};

/// The command "M&osaic...".
void RegisterMosaic(Shell& shell);

}  // namespace skylarq
