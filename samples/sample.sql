-- The sample database that `make run` opens: a small shop with related tables, a view and a few
-- hundred rows, with names that need quoting so that a newcomer sees them handled.
PRAGMA foreign_keys = ON;
BEGIN;

CREATE TABLE Customers (
    CustomerID   INTEGER PRIMARY KEY,
    "Company Name" VARCHAR(60) NOT NULL,
    City         VARCHAR(40),
    Country      VARCHAR(40),
    "Since"      DATE
);

CREATE TABLE Products (
    ProductID    INTEGER PRIMARY KEY,
    ProductName  VARCHAR(60) NOT NULL UNIQUE,
    "Unit Price" NUMERIC(10, 2) NOT NULL DEFAULT 0,
    Discontinued BOOLEAN NOT NULL DEFAULT 0
);

CREATE TABLE Orders (
    OrderID      INTEGER PRIMARY KEY,
    CustomerID   INTEGER NOT NULL REFERENCES Customers (CustomerID),
    OrderDate    DATETIME NOT NULL,
    "Group"      VARCHAR(10),
    Notes        TEXT
);
CREATE INDEX OrdersByCustomer ON Orders (CustomerID);

CREATE TABLE "Order Details" (
    OrderID      INTEGER NOT NULL REFERENCES Orders (OrderID) ON DELETE CASCADE,
    ProductID    INTEGER NOT NULL REFERENCES Products (ProductID),
    Quantity     INTEGER NOT NULL CHECK (Quantity > 0),
    "Unit Price" NUMERIC(10, 2) NOT NULL,
    PRIMARY KEY (OrderID, ProductID)
);

CREATE TABLE "Shop's ""Notes""" (
    Topic        VARCHAR(40) PRIMARY KEY,
    Body         TEXT
);

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
INSERT INTO Customers (CustomerID, "Company Name", City, Country, "Since")
SELECT i,
       CASE i % 8 WHEN 0 THEN 'Alder' WHEN 1 THEN 'Birch' WHEN 2 THEN 'Cedar' WHEN 3 THEN 'Elm'
                  WHEN 4 THEN 'Fir' WHEN 5 THEN 'Hazel' WHEN 6 THEN 'Larch' ELSE 'Rowan' END || ' & ' ||
       CASE i % 5 WHEN 0 THEN 'Sons' WHEN 1 THEN 'Daughters' WHEN 2 THEN 'Partners' WHEN 3 THEN 'Co'
                  ELSE 'Trading' END || ' ' || i || ' ' || CASE i % 4 WHEN 0 THEN 'Ltd' WHEN 1 THEN 'GmbH' WHEN 2 THEN 'Oy' ELSE 'S.p.A.' END,
       CASE i % 6 WHEN 0 THEN 'Berlin' WHEN 1 THEN 'Helsinki' WHEN 2 THEN 'Lisboa' WHEN 3 THEN 'Torino'
                  WHEN 4 THEN 'Göteborg' ELSE 'São Paulo' END,
       CASE i % 6 WHEN 0 THEN 'Germany' WHEN 1 THEN 'Finland' WHEN 2 THEN 'Portugal' WHEN 3 THEN 'Italy'
                  WHEN 4 THEN 'Sweden' ELSE 'Brazil' END,
       date('2015-01-01', '+' || (i * 37) || ' days')
FROM n;

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30)
INSERT INTO Products (ProductID, ProductName, "Unit Price", Discontinued)
SELECT i,
       CASE i % 5 WHEN 0 THEN 'Tea' WHEN 1 THEN 'Coffee' WHEN 2 THEN 'Rye bread' WHEN 3 THEN 'Cheese'
                  ELSE 'Herring' END || ' no. ' || i,
       round(2.5 + (i * 7 % 40) + (i % 4) * 0.25, 2),
       i % 9 = 0
FROM n;

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)
INSERT INTO Orders (OrderID, CustomerID, OrderDate, "Group", Notes)
SELECT 10000 + i, 1 + (i * 7) % 40, datetime('2023-01-01 09:00:00', '+' || (i * 29) || ' hours'),
       CASE i % 3 WHEN 0 THEN 'retail' WHEN 1 THEN 'wholesale' ELSE NULL END,
       CASE WHEN i % 10 = 0 THEN 'Deliver before noon; ring twice.' END
FROM n;

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200),
     k(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM k WHERE j < 3)
INSERT INTO "Order Details" (OrderID, ProductID, Quantity, "Unit Price")
SELECT 10000 + i, 1 + (i * 3 + j * 11) % 30, 1 + (i + j) % 12, p."Unit Price"
FROM n, k JOIN Products p ON p.ProductID = 1 + (i * 3 + j * 11) % 30
WHERE j <= 1 + i % 3;

INSERT INTO "Shop's ""Notes""" (Topic, Body) VALUES
    ('Opening hours', 'Monday to Friday 9-17, Saturday 10-14.'),
    ('Returns', 'Within 30 days, with the receipt.');

CREATE VIEW "Customer Orders" AS
SELECT c.CustomerID, c."Company Name", o.OrderID, o.OrderDate,
       SUM(d.Quantity * d."Unit Price") AS Total
FROM Customers c
JOIN Orders o ON o.CustomerID = c.CustomerID
JOIN "Order Details" d ON d.OrderID = o.OrderID
GROUP BY c.CustomerID, c."Company Name", o.OrderID, o.OrderDate;

COMMIT;
