import { describe, expect, it } from "vitest";
import { addressLine, landingAddress, landingHoursLines, mapLink, orderTimeText, profileDate, serviceTimeOf, stepHoursLines, telLink } from "./online_format";

const day = (slots: unknown, enabled: unknown = true) => ({ enabled, slots });

describe("online page texts", () => {
  it("write the landing page's hours as '<hours> on <Day>', closed days as Closed", () => {
    const lines = landingHoursLines({
      monday: day([{ open: "11:00", close: "14:00" }, { open: "17:00", close: "21:30" }]),
      tuesday: day([]),
      wednesday: day([{ open: "9", close: "17" }], "true"),
      thursday: day([{ open: "", close: "14:00" }]),
      friday: day([{ open: "9", close: "17" }]),
      saturday: "open",
    });
    expect(lines).toEqual([
      "11:00 AM to 2:00 PM, 5:00 PM to 9:30 PM on Monday",
      "Closed on Tuesday",
      "Closed on Wednesday",
      "Closed on Thursday",
      "9:00 AM to 5:00 PM on Friday",
      "Closed on Saturday",
      "Closed on Sunday",
    ]);
    expect(stepHoursLines({ monday: day([{ open: "0:00", close: "23:59" }]) }).slice(0, 2))
      .toEqual([{ day: "Monday", text: "12:00 AM - 11:59 PM" }, { day: "Tuesday", text: "Closed" }]);
  });

  it("write addresses, the map query and the dialled number", () => {
    expect(landingAddress({ addr1: "12 Oak Ave", addr2: "", city: "Springfield", state: "", zip: "62704" }))
      .toEqual(["12 Oak Ave", "Springfield, 62704"]);
    expect(landingAddress({})).toEqual([]);
    expect(mapLink(["12 Oak Ave", "Springfield, 62704"])).toBe("https://www.google.com/maps/search/?api=1&query=12%20Oak%20Ave%2C%20Springfield%2C%2062704");
    expect(addressLine({ addr1: "1 Main", city: "Town", state: "IL", zip: "" })).toBe("1 Main, Town, IL");
    expect(addressLine({ addr1: "", zip: "62704" })).toBe("62704");
    expect(telLink("+1 (555) 010-0100")).toBe("tel:+15550100100");
  });

  it("write a past order's date as month/day/year and a 12-hour time", () => {
    const cases: Array<[unknown, string]> = [
      ["2026-03-04T00:05:00", "3/4/2026 12:05 AM"],
      ["2026-03-04T12:30:00", "3/4/2026 12:30 PM"],
      ["2026-12-31T23:59:00", "12/31/2026 11:59 PM"],
      ["yesterday", "yesterday"],
      [null, ""],
    ];
    for (const [v, want] of cases) expect(profileDate(v), String(v)).toBe(want);
  });

  it("read an order's service time and say when the order is for", () => {
    expect(serviceTimeOf("2026-12-27 18:30:00")?.getHours()).toBe(18);
    expect(serviceTimeOf(new Date(2026, 11, 27, 9, 15).getTime())?.getMinutes()).toBe(15);
    expect(serviceTimeOf("soon")).toBeNull();
    expect(serviceTimeOf(undefined)).toBeNull();
    const scheduled = { service_kind: "SCHEDULED", service_time: "2026-12-27 18:30:00" };
    expect(orderTimeText(scheduled, "en", false)).toBe("Dec 27, 6:30 PM");
    expect(orderTimeText({ service_kind: "SCHEDULED" }, "en", false)).toBe("Scheduled");
    expect(orderTimeText({ service_kind: "ASAP", service_time: "2026-12-27 18:30:00" }, "en", false)).toBe("ASAP");
    // An order that says nothing: "ASAP" while paying, not on the confirmation.
    expect(orderTimeText({}, "en", true)).toBe("ASAP");
    expect(orderTimeText({}, "en", false)).toBe("Scheduled");
  });
});
