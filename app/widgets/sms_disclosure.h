#pragma once
// The SMS consent line: a tick box and the consent text with the terms and privacy links.
#include <QWidget>

class QCheckBox;
class QLabel;

namespace kestrio {

class SmsDisclosure : public QWidget {
  Q_OBJECT
 public:
  // websiteBase: the product website (a deployment setting), e.g. "https://kestrio.app".
  SmsDisclosure(const QString& subject, bool value, const QString& websiteBase, QWidget* parent = nullptr);
  void setValue(bool value);
  bool value() const { return value_; }

 signals:
  void changed(bool value);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void render();
  QString subject_;
  QString base_;
  QString hoveredLink_;
  bool value_;
  QCheckBox* box_;
  QLabel* text_;
};

}  // namespace kestrio
