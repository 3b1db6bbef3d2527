// The imager's answers to snapshot, preview and trigger requests.
