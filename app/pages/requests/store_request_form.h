#pragma once
// The store-request form in its three uses: a new request, the edit of a pending one
// and the edit and resubmission of a rejected one. It tests the slug as it is typed and
// sends the request itself, so a refusal or a failed call leaves it open with the
// user's input and the reason shown; it closes accepted only once the backend agreed.
#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QPointer>

#include "app/repos/store_requests/store_request_actions.h"
#include "app/repos/store_requests/store_requests_repo.h"
#include "app/repos/store_requests/store_slug.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kestrio {

enum class StoreRequestFormUse { create, editPending, resubmit };

class StoreRequestForm : public QDialog {
  Q_OBJECT
 public:
  // `row` is the request being edited; ignored for a new request. `repo` must outlive
  // the form.
  StoreRequestForm(StoreRequestsRepo& repo, StoreRequestFormUse use, const StoreRequestViewer& viewer,
                   const Json& row = Json(), QWidget* parent = nullptr);
  ~StoreRequestForm() override;

  StoreRequestInput input() const;
  // After acceptance: "Store request submitted", "Request updated" or "Request resubmitted".
  QString successMessage() const;
  // The reason shown above the buttons (refusal or backend failure), or empty.
  QString reason() const;
  QString slugError() const;
  bool checkingSlug() const { return checking_; }
  bool confirmEnabled() const;

  // Ask the backend for the slug without waiting for the pause (tests).
  void testSlugNow();

  void done(int result) override;

 public slots:
  void confirm();

 private:
  void onSlugEdited();
  void setSlugError(const QString& error);
  void setReason(const QString& reason);
  void updateConfirm();
  QCoro::Task<void> testSlug(QString slug);
  QCoro::Task<void> send(StoreRequestInput input);

  StoreRequestsRepo& repo_;
  const StoreRequestFormUse use_;
  QString requestId_;
  QString storedSlug_;
  Json orgs_;

  QComboBox* org_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLabel* nameError_ = nullptr;
  QLineEdit* slug_ = nullptr;
  QLabel* slugError_ = nullptr;
  QProgressBar* checkingIndicator_ = nullptr;
  QLineEdit* contactName_ = nullptr;
  QLineEdit* contactPhone_ = nullptr;
  QLineEdit* contactEmail_ = nullptr;
  QPlainTextEdit* notes_ = nullptr;
  QLabel* reason_ = nullptr;
  QPushButton* confirm_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTimer* debounce_ = nullptr;

  bool checking_ = false;
  bool sending_ = false;
  bool closed_ = false;
  QString success_;
};

}  // namespace kestrio
