/*
 * Turns each line of a short list into a settings class of its own through one macro. The classes
 * differ only in the key they pass to SettingSession, which brings all their behaviour.
 */
#pragma once
// The settings documents that have no typed operations of their own; pages read and
// write them by path through SettingSession.
#include "app/state/setting_session.h"

namespace kestrio {

// Adds just a constructor, which moves the shared box on to the base. It is explicit, so a box
// does not silently turn into a session.
#define KESTRIO_PLAIN_SETTINGS_SESSION(Class, key)                                         \
  class Class : public SettingSession {                                                    \
   public:                                                                                 \
    explicit Class(std::shared_ptr<LocalBox> box) : SettingSession(key, std::move(box)) {} \
  };

// A further class goes above the #undef, which keeps the macro out of including files. As separate
// types, one session cannot be passed where another is expected.
KESTRIO_PLAIN_SETTINGS_SESSION(FeesSettingsSession, "fees")
KESTRIO_PLAIN_SETTINGS_SESSION(ConfigSettingsSession, "config")
KESTRIO_PLAIN_SETTINGS_SESSION(WorkflowSettingsSession, "workflow")
KESTRIO_PLAIN_SETTINGS_SESSION(ReportSettingsSession, "report")
KESTRIO_PLAIN_SETTINGS_SESSION(CustomerSettingsSession, "customer")
KESTRIO_PLAIN_SETTINGS_SESSION(ReasonsSettingsSession, "reasons")
KESTRIO_PLAIN_SETTINGS_SESSION(ZelmoraSettingsSession, "zelmora")
KESTRIO_PLAIN_SETTINGS_SESSION(ThirdPartySettingsSession, "thirdparty")
KESTRIO_PLAIN_SETTINGS_SESSION(KitchenhubSettingsSession, "kitchenhub")
KESTRIO_PLAIN_SETTINGS_SESSION(DbSettingsSession, "db")
KESTRIO_PLAIN_SETTINGS_SESSION(TableSideAdminSettingsSession, "table_side_admin")
KESTRIO_PLAIN_SETTINGS_SESSION(ScanAndOrderAdminSettingsSession, "scan_and_order_admin")
KESTRIO_PLAIN_SETTINGS_SESSION(KioskAdminSettingsSession, "kiosk_admin")
KESTRIO_PLAIN_SETTINGS_SESSION(HandheldPayAdminSettingsSession, "handheld_pay_admin")
KESTRIO_PLAIN_SETTINGS_SESSION(CalleridSettingsSession, "callerid")

#undef KESTRIO_PLAIN_SETTINGS_SESSION

}  // namespace kestrio
