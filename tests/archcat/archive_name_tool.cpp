// archive_name_tool NAME KEY: opens the database NAME through the factory
// alone, as a program that never names archive catalogs in its code, and
// prints "open=N" and "get=N" for KEY.
#include <cstdio>

#include "catalog/database.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    database* db = database::get_database(argv[1], 0, 0);
    printf("open=%d\n", db != nullptr ? 0 : 1);
    if (db == nullptr)
        return 0;
    printf("get=%d\n", db->get(argv[2], nullptr));
    db->release();
    return 0;
}
