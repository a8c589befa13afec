#pragma once

#include <QWizardPage>
#include <functional>

class QFormLayout;
class QSlider;

namespace skylarq {

/// A page of the compositions' wizards whose way on, completeness, arrival and leaving are the wizard's to say.
class WizardPage : public QWizardPage {
 public:
  struct Behaviour {
    std::function<int()> next{};  ///< the page that Next leads to; none: the page finishes
    std::function<bool()> complete{};
    std::function<void()> entered{};
    std::function<void()> left{};       ///< on Next, Back or Finish
    const char* description = nullptr;  ///< text key of a line under the title
  };

  /// `title` is a text key; a caption's colon does not belong in a title.
  WizardPage(const char* title, Behaviour behaviour);

  int nextId() const override { return behaviour_.next ? behaviour_.next() : -1; }
  bool isComplete() const override { return !behaviour_.complete || behaviour_.complete(); }
  void initializePage() override;
  bool validatePage() override;
  void cleanupPage() override;
  /// Tells the wizard that `isComplete` may have changed.
  void Recheck() { emit completeChanged(); }

 private:
  Behaviour behaviour_;
};

/// A slider with its position shown beside it, as a row of `form`.
QSlider* AddNumberedSlider(QFormLayout& form, const QString& caption, int minimum, int maximum);

}  // namespace skylarq
