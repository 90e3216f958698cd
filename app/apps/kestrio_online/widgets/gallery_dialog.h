#pragma once
// The pictures of one menu item one under the other, with "Add to cart". Knows nothing
// of orders: it only calls back.
#include <QCoro/QCoroTask>
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QPushButton;

namespace kestrio {

class NetworkImageLoader;
class SnackBarHost;

// Ends a guest dialog's wait once. It lives with the waiting code, not with the dialog:
// a wait on the dialog's own signal is dropped when the dialog is deleted first.
class GuestDialogEnd : public QObject {
  Q_OBJECT
 public:
  bool fired = false;
  void fire() {
    if (fired) return;
    fired = true;
    emit done();
  }
 signals:
  void done();
};

class ScanAndOrderGalleryDialog : public QDialog {
  Q_OBJECT
 public:
  using AddFn = std::function<QCoro::Task<>()>;
  ScanAndOrderGalleryDialog(QWidget* parent, AddFn onAdd, const std::vector<std::string>& imageUrls,
                            NetworkImageLoader* loader = nullptr);
  ~ScanAndOrderGalleryDialog() override;
  QPushButton* addButton() const { return add_; }
  QPushButton* closeButton() const { return close_; }
  SnackBarHost* snacks() const { return snacks_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // Closed, or destroyed with the page.
  void ended();

 private:
  QCoro::Task<> addToCart();
  AddFn onAdd_;
  NetworkImageLoader* loader_;
  QPushButton* add_;
  QPushButton* close_;
  SnackBarHost* snacks_;
  bool ended_ = false;
};

// Nothing for an empty list; otherwise the dialog on the page's own window, completing
// when it closes.
QCoro::Task<> showScanAndOrderGalleryDialog(QWidget* context, ScanAndOrderGalleryDialog::AddFn onAdd,
                                            std::vector<std::string> imageUrls);

}  // namespace kestrio
