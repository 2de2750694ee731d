// The browser build talks through the browser's fetch (http.cpp here) and loads no libcurl.
