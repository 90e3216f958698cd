#pragma once
// The save and delete footer of the admin editors and the full-page inspector frame.
#include <qcoro/qcorotask.h>
#include <QFrame>
#include <functional>

class QDialog;
class QPushButton;

namespace kestrio {

struct FooterTexts {
  QString save = QStringLiteral("Save");                 // footer_save
  QString saving = QStringLiteral("Saving…");            // footer_saving
  QString del = QStringLiteral("Delete");                // btn_delete
  QString theme = QStringLiteral("Toggle Theme");        // btn_toggle_theme
  QString language = QStringLiteral("Switch Language");  // btn_switch_language
};

// The bar under an editor: at least 72 high, a border line above it.
class StickyFooter : public QFrame {
  Q_OBJECT
 public:
  explicit StickyFooter(QWidget* child, QWidget* parent = nullptr);
};

// Delete (asks confirmDelete first, when showDelete), a gap, then Save, enabled only
// when dirty and not saving.
class InspectorFooter : public StickyFooter {
  Q_OBJECT
 public:
  InspectorFooter(FooterTexts texts, bool showDelete, std::function<QCoro::Task<bool>()> confirmDelete,
                  QWidget* parent = nullptr);
  void setState(bool dirty, bool saving);
  QPushButton* saveButton() const { return save_; }
  QPushButton* deleteButton() const { return delete_; }

 signals:
  void saveRequested();
  void deleteConfirmed();

 private:
  FooterTexts texts_;
  QPushButton* save_;
  QPushButton* delete_ = nullptr;
};

// The confirmation's dialog, not yet shown: "Cancel" rejects, the red "Delete" accepts.
QDialog* makeConfirmDeleteDialog(QWidget* host, const QString& title, const QString& message,
                                 const QString& cancelText = QStringLiteral("Cancel"),
                                 const QString& deleteText = QStringLiteral("Delete"));

// "Cancel" answers false, the red "Delete" true, a dismissal false.
QCoro::Task<bool> confirmDeleteDialog(QWidget* host, QString title, QString message,
                                      QString cancelText = QStringLiteral("Cancel"),
                                      QString deleteText = QStringLiteral("Delete"));

}  // namespace kestrio
