// Where focus goes when the checkout shows a step.
export interface Focused {
  tagName: string;
  isContentEditable?: boolean;
}

// The step's heading takes focus, so a screen reader says where the guest is, unless the
// guest is already in one of the step's fields: the move runs once the step is drawn,
// and on a slow phone the guest may have tapped into the street field and begun typing
// by then; taking focus away would drop the rest of what they type.
export function headingTakesFocus(active: Focused | null | undefined): boolean {
  if (!active) return true;
  return active.isContentEditable !== true && !["INPUT", "TEXTAREA", "SELECT"].includes(active.tagName.toUpperCase());
}
