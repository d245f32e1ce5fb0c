/*
 * Serves one database to one client over standard input and output. dbserve_main redirects
 * standard error, reads the command line, exchanges a greeting and opens the database;
 * dbserve_serve then answers request codes until the close request or a channel failure. Inside
 * that loop a request's arguments are read in full before the database is called, and a reply
 * carries its data first and its status byte last. One record buffer serves the whole session, so
 * its contents last from one request to the next.
 */
#include "dbserve.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "catalog/dbfs_format.h"

namespace {

// A null text goes out as an empty string, so the client still gets the string it waits for.
void send_string(db_channel& ch, const char* text) { ch.put_string(text ? text : ""); }

// The root cannot be removed; a client asking for it gets a failure, and
// the server does not end.
bool names_root(const std::string& key) { return key.find_first_not_of('/') == std::string::npos; }

}  // namespace

void dbserve_serve(database& db, db_channel& ch) {
    // Requests and replies move records of exactly this many bytes; the client learns the number
    // from the opening reply in dbserve_main.
    const size_t size = size_t(db.data_size());
    std::vector<uint8_t> record(size, 0);
    std::string key, text;
    for (;;) {
        uint8_t code = ch.get_byte();
        if (ch.failed()) return;
        int result = 0;
        switch (code) {
        case DB_PUT: {
            ch.get_string(key, DBSERVE_KEY_MAX);
            ch.get_bytes(record.data(), size);
            uint8_t leaf = ch.get_byte();
            // One test after the last argument covers all three reads, so a record that arrived in
            // part is not stored.
            if (ch.failed()) return;
            result = db.put(key, record.data(), leaf);
            break;
        }
        case DB_GET:
            ch.get_string(key, DBSERVE_KEY_MAX);
            if (ch.failed()) return;
            result = db.get(key, record.data());
            // The record goes back even for a missing key: then it is the last one read.
            ch.put_bytes(record.data(), size);
            break;
        case DB_REMOVE:
            ch.get_string(key, DBSERVE_KEY_MAX);
            if (ch.failed()) return;
            // An empty key, "/" and "//" all count as the root and give status 1 without reaching
            // db.remove.
            result = names_root(key) ? 1 : db.remove(key);
            break;
        case DB_SET_USER_BLOCK: {
            size_t n = ch.get_length(dbfs_format::MAX_USER_BLOCK);
            std::vector<uint8_t> block(n);
            ch.get_bytes(block.data(), n);
            if (ch.failed()) return;
            // Length 0 is passed as an explicit null pointer, since data() of an empty vector may
            // or may not be null.
            db.set_user_block(n ? block.data() : nullptr, n);
            result = 0;
            break;
        }
        case DB_GET_USER_BLOCK: {
            std::vector<uint8_t> block;
            db.get_user_block(block);
            // Unlike a record, the user block varies in size, so its length goes ahead of the
            // bytes.
            ch.put_long(int32_t(block.size()));
            ch.put_bytes(block.data(), block.size());
            result = 0;
            break;
        }
        case DB_FIND: {
            ch.get_string(key, DBSERVE_KEY_MAX);
            if (ch.failed()) return;
            db_cursor cursor = 0;
            result = db.find(key, &cursor);
            // Sent whatever find returned, which keeps the reply in one shape; the cursor is 0
            // when find did not set it.
            ch.put_long(cursor);
            break;
        }
        case DB_CURSOR_KEY:
        case DB_CURSOR_PATH: {
            db_cursor cursor = ch.get_long();
            if (ch.failed()) return;
            const char* t = nullptr;
            result = code == DB_CURSOR_KEY ? db.cursor_key(&t, cursor) : db.cursor_path(&t, cursor);
            send_string(ch, result == 0 ? t : "");
            break;
        }
        case DB_CURSOR_DATA: {
            db_cursor cursor = ch.get_long();
            if (ch.failed()) return;
            result = db.cursor_data(record.data(), cursor);
            ch.put_bytes(record.data(), size);
            break;
        }
        case DB_NEXT: {
            db_cursor cursor = ch.get_long();
            uint8_t recursive = ch.get_byte();
            if (ch.failed()) return;
            result = db.next(cursor, recursive);
            break;
        }
        case DB_FREE_CURSOR: {
            db_cursor cursor = ch.get_long();
            if (ch.failed()) return;
            result = db.free_cursor(cursor);
            break;
        }
        case DB_CLOSE:
            return;
        case DB_GET_ENTRY: {
            // Entry numbers travel as signed longs: 4294967295 arrives as -1 and the cast restores
            // it. The parent number goes out the same way.
            uint32_t number = uint32_t(ch.get_long());
            uint8_t want_data = ch.get_byte();
            if (ch.failed()) return;
            uint32_t parent = 0;
            text.clear();
            result = db.get_entry(number, want_data ? record.data() : nullptr, &parent, &text);
            // The record is in the reply only when the request asked for it, so the client must
            // read the reply by the flag it sent.
            if (want_data) ch.put_bytes(record.data(), size);
            ch.put_long(int32_t(parent));
            ch.put_string(text);
            break;
        }
        default:
            continue;  // 27, 28 and unknown codes: no operation, no reply
        }
        // The reply goes out when no further request is waiting (db_channel).
        ch.put_status(uint8_t(result));
        if (ch.failed()) return;
    }
}

int dbserve_main(int argc, char** argv) {
    // Standard output carries the protocol, so messages need a place of their own. If the file
    // cannot be opened, standard error stays as inherited and serving goes on.
    int err = ::open(DBSERVE_ERRORS, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (err >= 0) {
        dup2(err, 2);
        close(err);
    }
    std::string name;
    int create = 0;
    long size = 0;
    if (argc == 2) {
        name = argv[1];
    } else if (argc == 4 && strcmp(argv[1], "-create") == 0) {
        create = 1;
        size = atol(argv[2]);
        name = argv[3];
    } else {
        fprintf(stderr, "usage: %s dbname\n", argv[0]);
        return 1;
    }
    try {
        db_channel ch(0, 1);
        ch.set_flush_when_idle();
        ch.put_byte(DB_GREETING);
        if (ch.get_byte() != DB_CSTART || ch.failed()) {
            fputs("proto error: bad CSTART\n", stderr);
            return 2;
        }
        // A record size the file format cannot hold is refused, not truncated.
        database* db = size < 0 || size > 255 ? nullptr : database::get_database(name, create, int(size));
        // The client learns of a failed open from status 1, with no record size after it; the exit
        // status stays 0.
        if (!db) {
            ch.put_status(1);
            ch.flush();
            return 0;
        }
        ch.put_status(0);
        ch.put_long(db->data_size());
        ch.flush();
        dbserve_serve(*db, ch);
        // Reached after a close request and after a lost client alike.
        db->release();
    } catch (const std::bad_alloc&) {
        fputs("vorn.dbserve: out of memory\n", stderr);
        return 1;
    }
    return 0;
}
