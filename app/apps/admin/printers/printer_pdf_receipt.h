#pragma once
// The "PDF Receipt" panel: a preview of the PDF receipt of a sample order with the
// store's current settings, and a test delivery of one by e-mail or text message.
#include <QDialog>
#include <QWidget>

#include "app/apps/admin/printers/printer_panel_frame.h"
#include "kestrio/json.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kestrio {

struct ReceiptPrintContext;

// Every page of a PDF document rendered for reading, with Print (Qt's print dialog, which
// also prints to a PDF file).
class PdfPreviewDialog : public QDialog {
  Q_OBJECT
 public:
  PdfPreviewDialog(const QByteArray& pdf, QWidget* parent = nullptr,
                   const l10n::AppLocalizations& texts = l10n::AppLocalizations());
  int pageCount() const { return pages_; }
  // Why the document could not be read; empty when it was.
  QString problem() const { return problem_; }
  QPushButton* printButton() const { return print_; }
  const QByteArray& bytes() const { return pdf_; }

 private:
  void printPages();
  QByteArray pdf_;
  int pages_ = 0;
  QString problem_;
  QPushButton* print_;
};

class PdfReceiptPanel : public QWidget {
  Q_OBJECT
 public:
  explicit PdfReceiptPanel(PrinterPanelDeps deps, QWidget* parent = nullptr);

  PrinterPanelFrame* frame() const { return frame_; }
  QPushButton* previewButton() const { return preview_; }
  QLineEdit* emailField() const { return email_; }
  QLineEdit* phoneField() const { return phone_; }
  QPushButton* emailButton() const { return sendEmail_; }
  QPushButton* phoneButton() const { return sendText_; }
  PdfPreviewDialog* previewDialog() const { return dialog_; }
  bool generating() const { return generating_; }

  // The sample orders: three lines for the preview, two for the delivery.
  Json _buildTestOrder(bool forDelivery) const;
  ReceiptPrintContext receiptContext() const;
  QCoro::Task<> _previewPdf();
  QCoro::Task<> _sendTestEmail();
  QCoro::Task<> _sendTestText();

 private:
  void message(const QString& text);
  void refreshBusy();

  PrinterPanelDeps deps_;
  PrinterPanelFrame* frame_;
  QPushButton* preview_;
  QLabel* generatingText_;
  QWidget* previewProgress_;
  QLineEdit* email_;
  QLineEdit* phone_;
  QPushButton* sendEmail_;
  QPushButton* sendText_;
  QWidget* emailProgress_;
  QWidget* textProgress_;
  QPointer<PdfPreviewDialog> dialog_;
  bool generating_ = false;
  bool sendingEmail_ = false;
  bool sendingText_ = false;
};

}  // namespace kestrio
