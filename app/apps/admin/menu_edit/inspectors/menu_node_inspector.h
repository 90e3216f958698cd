#pragma once
// What the group, category and item inspectors of the menu editor share: a draft of
// one node of the "menu" document whose every change goes at once into the document's
// working copy, the rows over that draft, the footer, and the reaction to changes made
// elsewhere (fields refresh only while none has focus and the draft is unchanged).
#include <QPointer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/apps/admin/gallery/store_gallery_picker_dialog.h"
#include "app/apps/admin/menu_edit/inspectors/gallery_manager_dialog.h"
#include "app/l10n/app_localizations.h"
#include "app/utils/map_path.h"
#include "app/widgets/combo_list_rules.h"
#include "app/widgets/inspector/inspector_base.h"

class QLineEdit;
class QVBoxLayout;

namespace kestrio {

class CheckboxRow;
class ColorRow;
class ComboListField;
class FileDialogs;
class FieldRow;
class InspectorFooter;
class KdsSettingsSession;
class MenuSession;
class PrintersSettingsSession;
class ScheduleEditor;
class StoreContext;

namespace menu_edit {

struct InspectorDeps {
  MenuSession* menu = nullptr;  // none: nothing is read or written
  std::string section = "menu";  // the tree of the document the node sits in
  StoreContext* store = nullptr;  // the display language
  PrintersSettingsSession* printers = nullptr;
  KdsSettingsSession* kds = nullptr;
  l10n::AppLocalizations texts;
  std::function<void()> onChanged;  // the page's markDirtyAndNotify
  // The delete confirmation; the dialog when none.
  std::function<QCoro::Task<bool>(QWidget* host, QString title, QString body)> confirm;
  // The item's pictures: the store's gallery storage (none: uploads fail with a message),
  // the file chooser (none: the system's), the store picker, the URL question and the
  // manager (each the real dialog when none).
  std::shared_ptr<gallery::GalleryRemote> gallery;
  FileDialogs* files = nullptr;
  std::function<QCoro::Task<std::optional<QStringList>>(StoreGalleryPickerContext, bool multiSelect, QString storeId,
                                                        StoreGalleryPickerResultMode, bool thumbsOnly)>
      pickUrls;
  std::function<std::optional<QString>(QWidget* host)> askUrl;
  std::function<std::optional<GalleryEditResult>(QWidget* host, QStringList urls, QStringList ids)> manageGallery;
};

// The text form of a stored number: an integer without a fraction, a decimal in its
// shortest form that reads back the same, always with a fraction part (0.0, 12.5).
QString numberText(const Json& value);

class MenuNodeInspector : public InspectorBase {
  Q_OBJECT
 public:
  ~MenuNodeInspector() override;

  const std::string& nodeId() const { return nodeId_; }
  // The page's next selection: a new node id hydrates again; a new parent alone does not.
  void setIds(std::string parentId, std::string nodeId);

  QLineEdit* field(const std::string& key) const;
  // Rows by their key ("name", "modifier.popup", "printer.kitchen", "options.schedule", ...).
  QWidget* row(const std::string& key) const;
  InspectorFooter* footer() const { return footer_; }
  ScheduleEditor* scheduleEditor() const { return schedule_; }

  bool _anyFocus() const;
  QCoro::Task<bool> _confirmDelete();
  QCoro::Task<> deleteIt();

 protected:
  struct Names {
    QString deleteTitle;
    QString deleteBody;
    QString deleted;        // the snack after a delete
    QString deleteFailure;  // in front of a delete's error
    std::string listName = "subs";  // the parent's list a delete removes the id from
  };
  MenuNodeInspector(InspectorDeps deps, std::string parentId, std::string nodeId, Names names, QWidget* parent);

  // Lays the sections out over the footer, listens to the documents and hydrates.
  void finish(const QList<QWidget*>& sections);

  QCoro::Task<Json> loadHydrated() override;
  void onDraftChanged(const Json& patch) override;
  QCoro::Task<std::optional<QString>> onPersist() override;

  // Hydration: a field shows the draft's text; setStr and setNum also write a missing
  // default into the draft and answer whether they did.
  void showText(const std::string& key);
  bool setStr(const std::string& key, const QString& fallback);
  bool setNum(const std::string& key, double fallback);

  FieldRow* textRow(const std::string& key, const QString& label);
  // Stores what the text reads as, or 0 where it reads as no number, a negative one (the
  // keyboard has no sign), "inf" or "nan", or one above `most`.
  FieldRow* numberRow(const std::string& key, const QString& label, double most = 1e9);
  ColorRow* colorRow(const std::string& key, const QString& label);
  CheckboxRow* flagRow(const std::string& key, const QString& label);
  // modifier.<kind>.enable and modifier.<kind>.data behind an enable box.
  QWidget* modifierListRow(const std::string& kind, const QString& label);
  // printer.<list>, always editable, over entries read when the row redraws.
  QWidget* printerListRow(const std::string& list, const QString& label,
                          std::function<std::vector<combo_list::Entry>()> entries);
  // The weekday editor, in a sideways scroller: it is wider than the pane.
  QWidget* scheduleRow();

  // A row's redraw from the drafts, run after every change.
  void onRefresh(std::function<void()> refresh) { refreshers_.push_back(std::move(refresh)); }
  void addRow(const std::string& key, QWidget* row) { rows_[key] = row; }
  // A text field a row of its own keeps: focus tests and hydration see it.
  void addField(const std::string& key, QLineEdit* edit) { fields_[key] = edit; }
  // Sets a whole top-level entry (null: removes it) in the draft and the working copy.
  void replaceEntry(const std::string& key, Json value);
  // Back to the saved value; a key the saved node lacks leaves the draft and the node.
  void revertKey(const std::string& key);
  // The saved value at a nested path put back into the top-level entry (removed where
  // the saved node lacks it), passed on as that whole entry.
  void revertNested(const JsonPath& path);

  // After the hydration's defaults: when one was written, the whole draft goes on.
  void passDefaults(bool wrote);
  std::vector<combo_list::Entry> kitchenPrinterEntries() const;
  std::vector<combo_list::Entry> kdsStationEntries() const;

  const InspectorDeps& deps() const { return deps_; }
  std::string languageCode() const;
  std::function<void(const Json&)> patcher();

 private:
  void onExternal();
  void refreshRows();

  InspectorDeps deps_;
  std::string parentId_;
  std::string nodeId_;
  Names names_;
  QPointer<MenuSession> menu_;
  std::map<std::string, QLineEdit*> fields_;
  std::map<std::string, QWidget*> rows_;
  std::vector<std::function<void()>> refreshers_;
  InspectorFooter* footer_ = nullptr;
  ScheduleEditor* schedule_ = nullptr;
  QVBoxLayout* column_ = nullptr;
};

}  // namespace menu_edit
}  // namespace kestrio
