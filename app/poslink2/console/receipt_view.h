#pragma once
// The console's two read-only pages: the card receipt of the last approved
// transaction, and the signature the terminal returned, drawn as pen strokes.
#include <QDialog>
#include <optional>

#include "app/poslink2/console/receipt.h"

class QLabel;

namespace kestrio::poslink {

class ReceiptView : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kMaxSheetWidth = 404;
  // Takes the record as it is now; later changes are not followed.
  explicit ReceiptView(const Receipt& receipt, QWidget* parent);

  const ReceiptItems& items() const { return items_; }
  QWidget* sheet() const { return sheet_; }
  QLabel* rule() const { return rule_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ReceiptItems items_;
  QWidget* sheet_;
  QLabel* rule_;
};

// Draws strokes at their own coordinates: black, 2 wide, round ends; a stroke of
// one point is not drawn.
class SignaturePainter : public QWidget {
  Q_OBJECT
 public:
  explicit SignaturePainter(std::vector<SignatureStroke> paths, QWidget* parent = nullptr);
  const std::vector<SignatureStroke>& paths() const { return paths_; }
  // The strokes a paint draws.
  std::vector<SignatureStroke> drawnStrokes() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<SignatureStroke> paths_;
};

class CommonViewPage : public QDialog {
  Q_OBJECT
 public:
  // The title and kind are the opener's; the page is titled "Signature".
  CommonViewPage(const QString& title, const QString& kind, const std::optional<QString>& value, QWidget* parent);
  SignaturePainter* painter() const { return painter_; }

 private:
  SignaturePainter* painter_;
};

}  // namespace kestrio::poslink
