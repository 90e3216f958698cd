#pragma once
// The checkout's first step: pickup or delivery. It keeps nothing: the panel gives the
// current kind in and takes the tapped one back.
#include <QFrame>
#include <QString>
#include <functional>

class QLabel;

namespace kestrio {

// One choice: icon, title over subtitle, and a check or an empty circle at the end.
class _ServiceCard : public QFrame {
  Q_OBJECT
 public:
  _ServiceCard(const QString& icon, const QString& title, const QString& subtitle, bool selected,
               std::function<void()> onTap, QWidget* parent = nullptr);
  bool selected() const { return selected_; }
  QString title() const { return title_; }
  void tap();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString title_;
  bool selected_;
  std::function<void()> onTap_;
};

class OnlineOrderServiceTypeStep : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    QString serviceKind;
    std::function<void(QString)> onSelected;
    bool deliveryEnabled = true;
    bool pickupEnabled = true;
  };
  explicit OnlineOrderServiceTypeStep(Inputs inputs, QWidget* parent = nullptr);

  _ServiceCard* pickupCard() const { return pickup_; }
  _ServiceCard* deliveryCard() const { return delivery_; }

 private:
  Inputs in_;
  _ServiceCard* pickup_ = nullptr;
  _ServiceCard* delivery_ = nullptr;
};

}  // namespace kestrio
