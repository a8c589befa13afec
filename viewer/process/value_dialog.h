#pragma once

#include <QDoubleSpinBox>
#include <vector>

#include "viewer/process/preview.h"

namespace skylarq {

/// A number that a process dialog asks for.
struct ValueField {
  const char* label;  ///< text key
  double minimum;
  double maximum;
  double value;  ///< at first
  int decimals = 0;
};

/// A process dialog of a few numbers: the work and the kernel's reach follow from them. The work is also given the
/// window, for what it must learn from the whole of what it works on, as the preview sees only a part.
class ValueDialog : public ProcessDialog {
 public:
  using NumberList = std::vector<double>;
  struct Spec {
    const char* title;  ///< the command's text key
    std::vector<ValueField> fields;
    std::function<ProcessWork(const NumberList&, const ImageWindow&)> work;
    std::function<int(const NumberList&)> margin = [](const NumberList&) { return 0; };
  };

  ValueDialog(ImageWindow& window, Spec spec);

  NumberList Numbers() const;
  void SetNumbers(const NumberList& values);

  ProcessWork MakeWork() const override { return spec_.work(Numbers(), Preview().Window()); }
  QString Values() const override;

 private:
  Spec spec_;
  std::vector<QDoubleSpinBox*> spins_;
};

}  // namespace skylarq
