// Admin pages over a document whose box refuses every write: each save says the failure
// where the person is looking and no success, and a page that closes on Save stays open.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <functional>
#include <memory>

#include "app/apps/admin/common/settings_row_list.h"
#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/store_hours/store_hours_page.h"
#include "app/apps/admin/tax_and_fee/tax_and_fee_edit_sub.h"
#include "app/apps/admin/workflow/workflow_edit_sub.h"
#include "app/platform/local_box.h"
#include "app/state/plain_settings_sessions.h"
#include "app/state/store_settings_session.h"

namespace kestrio {
namespace {

struct RefusedSaveCase {
  const char* name;
  // Builds the page over the refusing document and saves; answers the page's last message.
  std::function<QString(AdminPageFixture&, const std::shared_ptr<LocalBox>&, bool& closed)> save;
  const char* success;  // the text a save that was stored would show; "" for none
};

TEST(RefusedAdminSave, EveryPageSaysTheFailureAndNoSuccess) {
  AdminPageFixture f;
  // A box under a "folder" that is a file cannot open, and refuses every write.
  QFile blocker(f.dir.filePath(QStringLiteral("not-a-folder")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const std::shared_ptr<LocalBox> refusing =
      LocalBox::openFile(f.dir.filePath(QStringLiteral("not-a-folder/box.sqlite")), QStringLiteral("refusing"));
  ASSERT_TRUE(refusing);
  ASSERT_FALSE(refusing->isOpen());

  const RefusedSaveCase cases[] = {
      {"store hours",
       [](AdminPageFixture& fx, const std::shared_ptr<LocalBox>& box, bool&) {
         StoreSettingsSession doc(box);
         StoreHoursPage page(fx.deps(doc), [](QWidget*, QTime) { return std::optional<QTime>(); });
         page._save();
         settleAdminPage();
         return page.lastSnack();
       },
       "Store hours saved"},
      {"tax and fee",
       [](AdminPageFixture& fx, const std::shared_ptr<LocalBox>& box, bool& closed) {
         FeesSettingsSession doc(box);
         AdminPageDeps deps = fx.deps(doc);
         deps.close = [&closed] { closed = true; };
         FeesSettingsPage page(std::move(deps));
         page.saveButton()->click();
         settleAdminPage();
         return page.lastSnack();
       },
       ""},
      {"workflow",
       [](AdminPageFixture& fx, const std::shared_ptr<LocalBox>& box, bool&) {
         WorkflowSettingsSession doc(box);
         WorkflowSettingsPage page(fx.deps(doc));
         page.rows()->checkBox("use_table")->click();
         settleAdminPage();
         return page.lastSnack();
       },
       ""},
  };
  for (const RefusedSaveCase& c : cases) {
    bool closed = false;
    const QString said = c.save(f, refusing, closed);
    EXPECT_TRUE(said.startsWith(QStringLiteral("Save failed: "))) << c.name << ": " << said.toStdString();
    if (*c.success) EXPECT_FALSE(said.contains(QString::fromUtf8(c.success))) << c.name;
    EXPECT_FALSE(closed) << c.name << ": the page stays open with what was typed";
  }
}

}  // namespace
}  // namespace kestrio
