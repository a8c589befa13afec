#pragma once

#include <QComboBox>

namespace skylarq {

/// A combo box with a check box on each item. The list stays open while items are ticked, by mouse or space bar, and
/// the closed box shows the ticked ones.
class CheckComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit CheckComboBox(QWidget* parent = nullptr);

  void AddItem(const QString& text, bool checked);
  bool IsChecked(int index) const;
  void SetCheck(int index, bool checked);
  /// What the closed box shows: the ticked texts joined by "; ", or the text for none.
  QString Summary() const;
  void SetNoneText(const QString& text) { noneText_ = text; }

 signals:
  /// By the user only.
  void Toggled(int index, bool checked);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Toggle(const QModelIndex& item);

  QString noneText_;
};

}  // namespace skylarq
