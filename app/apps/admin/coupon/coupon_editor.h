#pragma once
// The coupon editor: the create and edit dialog of the coupon page with its picture row,
// item box and calendar, and the item picker over the saved menu.
#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace kestrio {

class CouponService;
class MenuSession;
class NetworkImageLoader;

namespace coupon {

// The store-gallery picker's shape: the chosen pictures' public addresses, none when
// dismissed.
using PickImageUrls =
    std::function<QCoro::Task<std::optional<QStringList>>(QWidget* host, bool multiSelect, const QString& storeId)>;
using PickDay = std::function<QCoro::Task<std::optional<QDate>>(QWidget* host, QDate initial, QDate first, QDate last)>;

struct CouponEditorInputs {
  CouponService* coupons = nullptr;
  const MenuSession* menu = nullptr;  // the saved copy is what the picker offers
  QString storeId;
  PickImageUrls pickImages;              // none: the picture button is disabled
  PickDay pickDay;                       // none: the calendar dialog
  std::function<QDate()> today;          // none: the station's date
  NetworkImageLoader* images = nullptr;  // none: the shared loader
  l10n::AppLocalizations texts;          // the store's language
};

// The picker's entries in menu order: every child of every category, each with the
// chosen-item keys and "_category"; filtered by item or category name.
std::vector<Json> itemEntries(const MenuSession* menu, const QString& query = QString());

class CouponItemPicker : public QDialog {
  Q_OBJECT
 public:
  CouponItemPicker(std::vector<Json> entries, NetworkImageLoader* images,
                   const l10n::AppLocalizations& texts = l10n::AppLocalizations(), QWidget* parent = nullptr);
  QLineEdit* searchField() const { return search_; }
  QListWidget* list() const { return list_; }
  QLabel* emptyLabel() const { return empty_; }
  const std::vector<const Json*>& shown() const { return shown_; }
  // The chosen entry; none until one is tapped.
  const std::optional<Json>& chosen() const { return chosen_; }
  void choose(int row);

 private:
  void refill();
  std::vector<Json> entries_;
  std::vector<const Json*> shown_;
  NetworkImageLoader* images_;
  QLineEdit* search_ = nullptr;
  QListWidget* list_ = nullptr;
  QLabel* empty_ = nullptr;
  std::optional<Json> chosen_;
};

class CouponEditorDialog : public QDialog {
  Q_OBJECT
 public:
  CouponEditorDialog(CouponEditorInputs inputs, std::optional<Json> existing, QWidget* parent = nullptr);
  ~CouponEditorDialog() override;

  // Checks, tests a new code, writes; closes the dialog when the service took it.
  QCoro::Task<> save();
  // An entry of the item picker becomes the chosen item.
  void chooseItem(Json entry);
  void clearItem();
  QCoro::Task<> pickImage();
  QCoro::Task<> pickExpiry();
  void clearExpiry();
  // The picker over the saved menu; the default shows it modally.
  std::function<std::optional<Json>(CouponEditorDialog*)> pickItem;

  bool editing() const { return existing_.has_value(); }
  const QString& type() const { return type_; }
  void setType(const QString& type);
  void setScope(const QString& scope);  // "" for Any
  const std::optional<Json>& item() const { return item_; }
  const std::optional<QDateTime>& expiry() const { return expiry_; }
  const QString& imageUrl() const { return imageUrl_; }
  QString errorText() const;
  bool saving() const { return saving_; }

  QLineEdit* codeField() const { return code_; }
  QLineEdit* nameField() const { return name_; }
  QPlainTextEdit* descriptionField() const { return description_; }
  QComboBox* typeBox() const { return typeBox_; }
  QComboBox* scopeBox() const { return scopeBox_; }
  QLineEdit* valueField() const { return value_; }
  QLabel* valueLabel() const { return valueLabel_; }
  QLineEdit* maximumField() const { return maximum_; }
  QLineEdit* expiryField() const { return expires_; }
  QToolButton* clearExpiryButton() const { return clearExpiry_; }
  QCheckBox* orgWideBox() const { return orgWide_; }
  QCheckBox* activeBox() const { return active_; }
  QLabel* itemLabel() const { return itemName_; }
  QToolButton* clearItemButton() const { return clearItem_; }
  QPushButton* imageButton() const { return imageButton_; }
  QToolButton* clearImageButton() const { return clearImage_; }
  QPushButton* saveButton() const { return saveButton_; }

 private:
  void showValueField();
  void showPicture();
  void showItem();
  void setError(const QString& text);

  CouponEditorInputs inputs_;
  std::optional<Json> existing_;
  QString type_ = QStringLiteral("dollar");
  QString scope_;
  QString imageUrl_;
  std::optional<Json> item_;
  std::optional<QDateTime> expiry_;
  bool saving_ = false;

  QLineEdit* code_ = nullptr;
  QLineEdit* name_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  QHBoxLayout* pictureRow_ = nullptr;
  QWidget* picture_ = nullptr;
  QPushButton* imageButton_ = nullptr;
  QToolButton* clearImage_ = nullptr;
  QComboBox* typeBox_ = nullptr;
  QComboBox* scopeBox_ = nullptr;
  QLabel* valueLabel_ = nullptr;
  QLineEdit* value_ = nullptr;
  QFrame* itemBox_ = nullptr;
  QHBoxLayout* itemRow_ = nullptr;
  QWidget* itemIcon_ = nullptr;
  QLabel* itemName_ = nullptr;
  QToolButton* clearItem_ = nullptr;
  QLineEdit* maximum_ = nullptr;
  QLineEdit* expires_ = nullptr;
  QToolButton* clearExpiry_ = nullptr;
  QCheckBox* orgWide_ = nullptr;
  QCheckBox* active_ = nullptr;
  QLabel* error_ = nullptr;
  QPushButton* saveButton_ = nullptr;
};

}  // namespace coupon
}  // namespace kestrio
