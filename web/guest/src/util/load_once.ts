// Code a page loads when it first needs it: one load shared by every caller, and a load
// that failed (no connection) asked for again at the next call (a browser may keep a
// module that failed to load as failed until the page is loaded again).
export function loadOnce<T>(load: () => Promise<T>): () => Promise<T> {
  let loading: Promise<T> | null = null;
  return () => {
    if (!loading) {
      const started = load();
      loading = started;
      started.catch(() => {
        if (loading === started) loading = null;
      });
    }
    return loading;
  };
}
