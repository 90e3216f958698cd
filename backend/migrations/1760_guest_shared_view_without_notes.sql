-- A guest's note now goes to the kitchen as a NOTE line of its round: what another guest
-- at the table sees of the order leaves those lines out with the other notes.
CREATE OR REPLACE FUNCTION app_public.guest_shared_view(p_data jsonb) RETURNS jsonb
LANGUAGE sql IMMUTABLE SET search_path = app_public, pg_temp AS $$
  SELECT CASE WHEN jsonb_typeof(v #> '{data,details}') = 'array'
              THEN jsonb_set(v, '{data,details}',
                             coalesce((SELECT jsonb_agg(l ORDER BY n)
                                         FROM jsonb_array_elements(v #> '{data,details}') WITH ORDINALITY AS t(l, n)
                                        WHERE jsonb_typeof(l) <> 'object' OR coalesce(l ->> 'kind', '') <> 'NOTE'),
                                      '[]'::jsonb),
                             true)
              ELSE v END
    FROM (SELECT jsonb_set(
                   (p_data - 'facts' - 'cust_msg' - 'note' - 'pvt_msg' #- '{data,customer}' #- '{data,order,cust_msg}'
                    #- '{data,order,note}' #- '{data,order,pvt_msg}'),
                   '{data,pay}',
                   coalesce((SELECT jsonb_agg(jsonb_build_object('id', p -> 'id', 'kind', p -> 'kind', 'status', p -> 'status',
                                                                 'amount', p -> 'amount', 'total', p -> 'total',
                                                                 'gateway', p -> 'gateway', 'method', p -> 'method')
                                              ORDER BY n)
                             FROM jsonb_array_elements(CASE WHEN jsonb_typeof(p_data #> '{data,pay}') = 'array'
                                                            THEN p_data #> '{data,pay}' ELSE '[]'::jsonb END)
                                  WITH ORDINALITY AS t(p, n)), '[]'::jsonb),
                   true) AS v) AS shared
$$;
