// Saving the set file: in place or as a new file where the browser lets a page write files (the
// File System Access API), and a download everywhere, which the page calls a download: a browser
// may ask where to put it, and its user may cancel it, which no page can see.
const TYPES = [{ description: 'Tabulon driver set file', accept: { 'application/octet-stream': ['.set'] } }];

// Whether the page may write a file that its user names.
export const canWrite = () => typeof window.showSaveFilePicker === 'function';
// Whether the page may open a file as one it can write back.
export const canReopen = () => typeof window.showOpenFilePicker === 'function';

// A set file chosen to be written back: its handle and its file; null when the choice is
// cancelled.
export async function chooseSetFile() {
  try {
    const [handle] = await window.showOpenFilePicker({ types: TYPES, multiple: false });
    return { handle, file: await handle.getFile() };
  } catch (e) {
    if (e && e.name === 'AbortError') return null;
    throw e;
  }
}

// `data` (a Blob or bytes) written into the file of `handle`, whole, after its user has let the page
// write it; false when the user does not.
export async function writeTo(handle, data) {
  const mode = { mode: 'readwrite' };
  if (handle.queryPermission && (await handle.queryPermission(mode)) !== 'granted' &&
      (await handle.requestPermission(mode)) !== 'granted') return false;
  const writable = await handle.createWritable();
  try {
    await writable.write(data);
    await writable.close();
  } catch (e) {
    await writable.abort().catch(() => {});
    throw e;
  }
  return true;
}

// `data` (a Blob or bytes) written into a new file that its user names, `name` offered; gives its handle, or null
// when the user cancels or does not let the page write it.
export async function saveAs(name, data) {
  let handle;
  try {
    handle = await window.showSaveFilePicker({ suggestedName: name, types: TYPES });
  } catch (e) {
    if (e && e.name === 'AbortError') return null;
    throw e;
  }
  return (await writeTo(handle, data)) ? handle : null;
}
