// The item editor's taps and OK against the line as the order holds it. A tap's change
// waits its turn for the order's lock, so taps made faster than that each start from the
// one before, and OK asks only once every tap made before it is on the line.
import { checkGroupRequirements, loadSelections, ModGroup, ModItem, toggleModifier } from "./editor_rules";
import { findLine } from "./order_edits";
import type { GuestOrderSession } from "./session";

export class EditorTaps {
  private last: Promise<unknown> = Promise.resolve();

  constructor(private readonly session: GuestOrderSession, private readonly lineId: string) {}

  // The message to show when the group is full, else null (undefined: no order to change).
  tap(group: ModGroup, item: ModItem): Promise<string | null | undefined> {
    const run = this.session.edit((o) =>
      toggleModifier(o, this.lineId, loadSelections(findLine(o, this.lineId) ?? {}), group, item, new Date()).message);
    this.last = run.catch(() => undefined);
    return run;
  }

  // What OK must say before the editor closes; null when the line has what it needs.
  async check(groups: ModGroup[]): Promise<string | null> {
    await this.last;
    return checkGroupRequirements(groups, loadSelections(findLine(this.session.currentOrder() ?? {}, this.lineId) ?? {}));
  }
}
