// Blobs that the browser keeps in a file of its own rather than in memory: made through a Response.
// A large Blob made of bytes in memory (new Blob) is held in memory, and Firefox copies it into its
// main process as well once a download's URL names it, a copy that it keeps for as long as it keeps
// the download (half a minute or more). A Blob read from a stream through a Response is written into
// a temporary file once it is large, in Firefox and in Chromium alike, and a download of it is
// read from there: so a download costs the page's browser no memory. Nothing here touches the page.

// Bytes as a stream of pieces of a megabyte, each a view of them, not a copy: the bytes must stay
// as they are until the stream has been read.
const PIECE = 1 << 20;
export function streamOf(bytes) {
  let at = 0;
  return new ReadableStream({
    pull(reader) {
      if (at >= bytes.length) return reader.close();
      reader.enqueue(bytes.subarray(at, at + PIECE));
      at += PIECE;
    },
  }, { highWaterMark: 0 });
}

// The Blob of what `stream` gives, of the type `type`, once the stream has been read to its end.
export const keptBlob = (stream, type) => new Response(stream, { headers: { 'Content-Type': type } }).blob();
