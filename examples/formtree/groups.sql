-- The goods groups of the tree example: folders of the goods reference
-- book (sprres), each under its parent folder (0: a top group).
INSERT INTO sprres (code, shortname, identity_column, parent, folder) VALUES
  ('G01', 'Продукты', 9001, 0, 1),
  ('G02', 'Напитки', 9002, 9001, 1),
  ('G03', 'Чай', 9003, 9002, 1),
  ('G04', 'Кофе', 9004, 9002, 1),
  ('G05', 'Соки', 9005, 9002, 1),
  ('G06', 'Молочные продукты', 9006, 9001, 1),
  ('G07', 'Сыры', 9007, 9006, 1),
  ('G08', 'Бытовая химия', 9008, 0, 1),
  ('G09', 'Моющие средства', 9009, 9008, 1),
  ('G10', 'Бумажные товары', 9010, 9008, 1),
  ('G11', 'Бакалея', 9011, 9001, 1);
