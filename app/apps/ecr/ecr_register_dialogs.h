#pragma once
// The register's dialogs: one frame for the processing, result, void, tip, no-provider
// and transaction-details dialogs. A tap outside or Escape never closes them; each
// action finishes the dialog with its own code.
#include <QDialog>
#include <QStringList>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kestrio {

class EcrRegisterDialog : public QDialog {
  Q_OBJECT
 public:
  // With `spinner` the title starts with a small spinner in place of the glyph.
  EcrRegisterDialog(const QString& glyph, const QColor& color, const QString& title, QWidget* parent,
                    bool spinner = false);

  QString titleText() const;
  // The body's texts, top to bottom.
  const QStringList& lines() const { return lines_; }
  QLabel* addText(const QString& text, const char* role = nullptr);
  void addWidget(QWidget* widget);
  QVBoxLayout* body() const { return body_; }
  // Actions in order, left to right; pressing one finishes the dialog with `code`.
  QPushButton* addAction(const QString& text, int code, const char* role = "text");
  QPushButton* action(const QString& text) const;
  // Escape does not close it: only its actions do.
  void reject() override {}

 private:
  QLabel* title_;
  QVBoxLayout* body_;
  QHBoxLayout* actions_;
  QStringList lines_;
};

// A small tag ("VOID", "TIP $2.50") in its colour.
QLabel* ecrTag(const QString& text, const QColor& color, QWidget* parent);

}  // namespace kestrio
