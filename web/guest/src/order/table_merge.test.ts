import { describe, expect, it } from "vitest";
import { joinTableOrder } from "./table_merge";

const line = (id: string, submitted: boolean) => ({ id, name: id, count: "1", unit_price: "5.00", submitted });

describe("a table's order joined with this browser's", () => {
  const backend = {
    uuid: "o1", status: "submitted", daily_seq: 101,
    data: { details: [line("a", true), line("b", true), line("c", true)], pay: [{ id: "p1", status: "APPROVED", amount: "10.00" }],
            order: { sub_total: "15.00" } },
  };
  it("takes the backend's sent lines and payments, keeps this browser's unsent lines, held charge and guest", () => {
    const held = { uuid: "o1", daily_seq: 101,
                   data: { details: [line("a", true), line("d", false)], pay: [{ id: "p2", status: "APPROVED", amount: "5.00" }],
                           customer: { name: "Hugo", cust_msg: "window" } } };
    const joined = joinTableOrder(held, backend);
    expect(joined.data.details.map((l: { id: string }) => l.id)).toEqual(["a", "b", "c", "d"]);
    expect(joined.data.pay.map((p: { id: string }) => p.id)).toEqual(["p1", "p2"]);
    expect(joined.data.customer).toEqual({ name: "Hugo", cust_msg: "window" });
    expect(joined.data.order.sub_total).toBe("15.00");
  });
  it("a draft of another order brings only its unsent lines", () => {
    const held = { uuid: "draft", data: { details: [line("x", true), line("y", false)], pay: [{ id: "old", status: "APPROVED" }] } };
    const joined = joinTableOrder(held, backend);
    expect(joined.uuid).toBe("o1");
    expect(joined.data.details.map((l: { id: string }) => l.id)).toEqual(["a", "b", "c", "y"]);
    expect(joined.data.pay.map((p: { id: string }) => p.id)).toEqual(["p1"]);
  });
  it("a line sent from here that the backend dropped is not kept", () => {
    const held = { uuid: "o1", data: { details: [line("a", true), line("gone", true)] } };
    expect(joinTableOrder(held, backend).data.details.map((l: { id: string }) => l.id)).toEqual(["a", "b", "c"]);
  });
});
